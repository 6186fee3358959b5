"""packed.py description|model: a target with nine syntaxes, and what each instruction must print.

The mnemonic takes 4 bits of an instruction's word and so does each further piece, which is one of
16. Syntax n has 2n + 1 pieces, so the first eight fill 1 to 8 bytes. The last has a tail for which
no bits are left; few tails exist, so that many are equal or differ in one piece.
"""

import random
import sys

COUNT = 64
MNEMONICS = ["a ", "bc ", "def "]


def operand(choice):
    """The piece as an assembly string has it, and as the test's printer prints it."""
    return f"${{op{choice % 2}:m{choice // 2}}}", f"<{choice % 2}m{choice // 2}>"


def text(choice):
    return (" +-*/,;:!?<>=@~."[choice],) * 2


def syntax(number):
    programs = [[(MNEMONICS[index % 3],) * 2] for index in range(COUNT)]
    for position in range(min(2 * number + 1, 15)):
        for program, choice in zip(programs, random.sample(range(COUNT), COUNT)):
            program.append((text if position % 2 else operand)(choice % 16))
    if number == 8:
        for program in programs:
            length = random.choice([0, 3, 3, 5])
            program += [(operand if p % 2 else text)(random.randrange(2)) for p in range(length)]
    return [tuple(map("".join, zip(*program))) for program in programs]


def print_description(syntaxes):
    print('include "Target.rdl"')
    for number in range(len(syntaxes)):
        print(f'let AsmWriterClassName = "Printer{number}" in def W{number} : AsmWriter<{number}>;')
    writers = ", ".join(f"W{number}" for number in range(len(syntaxes)))
    print(f"def Packed : Target {{ let AssemblyWriters = [{writers}]; }}")
    print('let Namespace = "Packed" in {')
    print("def R : Register;\ndef Regs : RegisterClass<[i32], (add R)>;")
    print("class I<string syntax> : Instruction<(outs), (ins i32imm:$op0, i32imm:$op1), syntax>;")
    for index in range(COUNT):
        choices = "|".join(programs[index][0] for programs in syntaxes)
        print(f'def I{index} : I<"{{{choices}}}">;')
    print("}")


def print_model(syntaxes):
    for number, programs in enumerate(syntaxes):
        for index, (_, printed) in enumerate(programs):
            print(f'{{print<PackedPrinter{number}>, Packed::I{index}, "\\t{printed}"}},')


def main(what):
    random.seed(11)
    syntaxes = [syntax(number) for number in range(9)]
    {"description": print_description, "model": print_model}[what](syntaxes)


if __name__ == "__main__":
    main(*sys.argv[1:])
