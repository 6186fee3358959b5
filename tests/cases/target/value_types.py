"""value_types.py DESCRIPTION HEADER...: checks that each header's enumeration of machine value types
has the names and numbers of the description's ValueType records, in the same order."""

import pathlib
import re
import sys


def from_description(path):
    return [(name, int(number)) for name, number in
            re.findall(r"^def (\w+) : ValueType<(\d+)>;", pathlib.Path(path).read_text(), re.M)]


def from_header(path):
    text = pathlib.Path(path).read_text()
    body = re.search(r"enum SimpleValueType : \w+ \{(.*?)\};", text, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    types, number = [], 0
    for item in filter(None, (item.strip() for item in body.split(","))):
        name, _, value = (part.strip() for part in item.partition("="))
        number = int(value) if value else number
        if name != "LAST_VALUETYPE":
            types.append((name, number))
        number += 1
    return types


def main(description, *headers):
    expected = from_description(description)
    assert len(expected) > 60, f"{description}: too few types found"
    for header in headers:
        found = from_header(header)
        missing = sorted(set(expected) - set(found))
        extra = sorted(set(found) - set(expected))
        assert found == expected, f"{header}: missing {missing}, extra {extra}, or out of order"


if __name__ == "__main__":
    main(*sys.argv[1:])
