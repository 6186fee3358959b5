"""against_binutils.py RV32: holds the generated assembler and disassembler against GNU binutils.

Left out are the words that are not 32-bit instructions by their length bits. objdump knows more
than RV32IM: other extensions, CSR and privileged instructions, fence variants, and shifts by 32 or
more. Those are not left out; the generated decoder must refuse them.
"""

import itertools
import pathlib
import random
import re
import struct
import subprocess
import sys
import tempfile
import unittest

ABI_NAMES = """zero ra sp gp tp t0 t1 t2 s0 s1 a0 a1 a2 a3 a4 a5 a6 a7
               s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 t3 t4 t5 t6""".split()


def numbers(low, limit, step=1):
    """The ends of a range, every single bit within it, and seeded values."""
    values = {low, limit - step, 0, -step, *(1 << bit for bit in range(21))}
    values |= set(random.Random(limit).choices(range(low, limit, step), k=20))
    return sorted(value for value in values if low <= value < limit and value % step == 0)


OPERANDS = {
    "R": [f"x{n}" for n in range(32)] + ABI_NAMES,
    "I": numbers(-2048, 2048),
    "S": numbers(0, 32),
    "U": numbers(0, 1 << 20),
    "B": [f".{n:+}" for n in numbers(-(1 << 12), 1 << 12, 2)],
    "J": [f".{n:+}" for n in numbers(-(1 << 20), 1 << 20, 2)],
    "F": ["".join(letters) for n in range(1, 5) for letters in itertools.combinations("iorw", n)],
}
INSTRUCTIONS = {
    "R, R, R": "add sub sll slt sltu xor srl sra or and mul mulh mulhsu mulhu div divu rem remu",
    "R, R, I": "addi slti sltiu xori ori andi",
    "R, R, S": "slli srli srai",
    "R, I(R)": "lb lh lw lbu lhu sb sh sw jalr",
    "R, U": "lui auipc",
    "R, R, B": "beq bne blt bge bltu bgeu",
    "R, J": "jal",
    "F, F": "fence",
    "": "ecall ebreak",
}
ALIASES = {
    "": "nop ret",
    "R": "jr",
    "R, R": "mv not neg seqz snez",
    "R, B": "beqz bnez",
    "R, R, B": "bgt ble",
    "J": "j",
}


def lines_of(forms):
    """Each mnemonic with every value of each of its operands; the other operands are seeded."""
    for form, mnemonics in forms.items():
        kinds = re.findall("[A-Z]", form)
        for mnemonic in mnemonics.split():
            if not kinds:
                yield mnemonic
            for position, kind in enumerate(kinds):
                for value in OPERANDS[kind]:
                    operands = [random.choice(OPERANDS[each]) for each in kinds]
                    operands[position] = value
                    yield f"{mnemonic} " + re.sub("[A-Z]", "{}", form).format(*operands)


def ours(lines, *arguments):
    text = "".join(f"{line}\n" for line in lines)
    result = subprocess.run([sys.argv[1], *arguments], input=text, capture_output=True, text=True)
    assert result.returncode in (0, 1) and not result.stderr, result.stderr
    return [" ".join(line.split()) for line in result.stdout.splitlines()]


def binutils(tool, *arguments, text=None):
    command = [f"riscv64-linux-gnu-{tool}", *arguments]
    return subprocess.run(command, input=text, stdout=subprocess.PIPE, text=True, check=True).stdout


def gnu_assemble(lines):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder, "code")
        source = "".join(f"{line}\n" for line in lines)
        binutils("as", "-march=rv32im", "-mabi=ilp32", "-mno-relax", "-o", path, text=source)
        binutils("objcopy", "-O", "binary", "-j", ".text", path)
        return [f"{word:08x}" for word, in struct.iter_unpack("<I", path.read_bytes())]


def gnu_disassemble(words):
    """Yields each word as we write it, or the error if it is not an instruction of RV32IM."""
    with tempfile.NamedTemporaryFile() as file:
        pathlib.Path(file.name).write_bytes(struct.pack(f"<{len(words)}I", *words))
        options = "-D -b binary -m riscv:rv32 -M no-aliases,numeric".split()
        listing = binutils("objdump", *options, file.name)
    forms = {name: form for form, names in INSTRUCTIONS.items() for name in names.split()}
    for address, mnemonic, rest in re.findall(r"(?m)^ *(\w+):\t\w+ *\t(\S+)\t?(\S*)", listing):
        form = forms.get(mnemonic, "?")
        operands = re.findall(r"[^,()]+", rest.replace("unknown", "0"))
        if form.endswith(("S", "U", "B", "J")):
            operands[-1] = int(operands[-1], 16)
        if form.endswith(("B", "J")):
            operands[-1] = (operands[-1] - int(address, 16) + 2**31) % 2**32 - 2**31
        if form == "?" or (form.endswith("S") and operands[-1] >= 32):
            yield "error: no instruction"
        else:
            yield f"{mnemonic} {re.sub('[A-Z]', '{}', form).format(*operands)}".strip()


def all_words():
    """Every opcode, funct3 and funct7, with the other bits seeded, all 0, or nearly so."""
    opcodes = [opcode for opcode in range(3, 128, 4) if opcode & 0x1F != 0x1F]
    for opcode, funct3, funct7 in itertools.product(opcodes, range(8), range(128)):
        word = opcode | funct3 << 12 | funct7 << 25
        yield from (word, word | 1 << 20, word | random.getrandbits(32) & 0x01FF8F80)


class AgainstBinutils(unittest.TestCase):
    def assert_same(self, inputs, actual, expected):
        rows = zip(inputs, actual, expected, strict=True)
        self.assertEqual([row for row in rows if row[1] != row[2]][:10], [])

    def test_instructions_and_aliases_assemble_alike(self):
        lines = [*lines_of(INSTRUCTIONS), *lines_of(ALIASES)]
        self.assert_same(lines, ours(lines, "as"), gnu_assemble(lines))

    def test_words_decode_alike_and_encode_back(self):
        words = list(all_words())
        inputs = [f"{word:08x}" for word in words]
        lines = ours(inputs, "dis", "--plain")
        self.assert_same(inputs, lines, gnu_disassemble(words))

        valid = [word for word, line in zip(inputs, lines) if not line.startswith("error")]
        for style in ["--plain"], []:
            self.assert_same(valid, ours(ours(valid, "dis", *style), "as"), valid)

    def test_aliases_are_printed(self):
        lines = ["nop", "mv a0, sp", "not t0, t1", "neg a0, a0", "j -8", "ret", "jr t0"]
        lines.append("addi a0, sp, 1")  # No alias fits.
        self.assertEqual(ours(ours(lines, "as"), "dis"), lines)

    def test_mistakes_are_named(self):
        mistakes = {
            "addi a0, a0, 2048": "operand 3 is wrong or missing",
            "slli a0, a0, -1": "operand 3 is wrong or missing",
            "beq a0, a1, 3": "operand 3 is wrong or missing",
            "add a0, 1, a2": "operand 2 is wrong or missing",
            "add a0, a1": "operand 3 is wrong or missing",
            "frob a0": "unknown mnemonic",
            "mul a0, a1, a2": "needs the M extension",
        }
        errors = [f"error: {why}" for why in mistakes.values()]
        self.assertEqual(ours(mistakes, "as", "--no-m"), errors)
        words = ours(["mul a0, a1, a2"], "as")
        self.assertEqual(ours(words, "dis", "--no-m"), ["error: no instruction"])


def main():
    random.seed(5)
    unittest.main(argv=sys.argv[:1])


if __name__ == "__main__":
    main()
