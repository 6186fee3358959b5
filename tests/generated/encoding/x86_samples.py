"""x86_samples.py: instructions as the GNU assembler encodes them, with what they must decode to."""

import pathlib
import subprocess
import tempfile

TOOLS = "x86_64-linux-gnu-"

# Mode, assembly text, instruction, operands. Registers are numbered ax, cx, dx, bx, sp, bp, si, di.
SAMPLES = [
    (64, "add bl, cl", "ADD8rr", "=1 r3 r1"),
    (64, "add bx, cx", "ADD16rr", "=1 r3 r1"),
    (64, "add ebx, ecx", "ADD32rr", "=1 r3 r1"),
    (32, "add ebx, ecx", "ADD32rr", "=1 r3 r1"),
    (64, "sub rsi, rdx", "SUB64rr", "=1 r6 r2"),
    (64, "xor [rdi+16], edx", "XOR32mr", "[r7+16] r2"),
    (64, "xor [rdi+1000], edx", "XOR32mr", "[r7+1000] r2"),
    (64, "sub edx, [rbx]", "SUB32rm", "=1 r2 [r3+0]"),
    (64, "add ebp, 1000", "ADD32ri", "=1 r5 1000"),
    (64, "sub ebp, 100", "SUB32ri8", "=1 r5 100"),
    (64, "xor dword ptr [rcx], 7", "XOR32mi8", "[r1+0] 7"),
    (64, "and ebp, 100", None, ""),
    (64, "mov si, 300", "MOV16ri", "r6 300"),
    (64, "mov edi, 70000", "MOV32ri", "r7 70000"),
    (64, "movabs rax, 5000000000", "MOV64ri", "r0 5000000000"),
    (64, "lea rcx, [rsi+8]", "LEA64", "r1 [r6+8]"),
    (64, "nop", "NOOP", ""),
    (64, "pause", "PAUSE", ""),
    (64, "xchg eax, ebx", "XCHG32ar", "r3"),
    (64, "jmp .+18", "JMP8", "16"),
    (64, "ret", "RET", ""),
    (64, "enter 512, 3", "ENTER", "512 3"),
    (32, "push ebp", "PUSH32", "r5"),
    (64, "push rbp", "PUSH64", "r5"),
    (32, "aaa", "AAA", ""),
    (64, ".byte 0x37", None, ""),
    (64, "clflush [rdx]", "CLFLUSH", "[r2+0]"),
    (64, "lfence", "LFENCE", ""),
    (64, "sfence", "SFENCE", ""),
    (64, "mfence", None, ""),
    (64, "addps xmm1, xmm2", "ADDPS", "=1 r1 r2"),
    (64, "addpd xmm1, xmm2", "ADDPD", "=1 r1 r2"),
    (32, "addss xmm1, xmm2", "ADDSS", "=1 r1 r2"),
    (64, "addsd xmm1, xmm2", "ADDSD", "=1 r1 r2"),
    (64, "pshufb xmm4, [rax+32]", "PSHUFB", "=1 r4 [r0+32]"),
    (64, "palignr xmm4, xmm5, 9", "PALIGNR", "=1 r4 r5 9"),
    (64, "popcnt eax, edi", "POPCNT32", "r0 r7"),
    (64, "popcnt rax, rdi", "POPCNT64", "r0 r7"),
    (64, "vaddps xmm1, xmm2, xmm3", "VADDPS", "r1 r2 r3"),
    (64, "vaddps ymm1, ymm2, ymm3", "VADDPS256", "r1 r2 r3"),
    (64, "vaddss xmm7, xmm6, xmm5", "VADDSS", "r7 r6 r5"),
    (64, "vaddpd xmm1, xmm2, xmm3", None, ""),
    (64, "vaddps zmm1, zmm2, [rbx+128]", "VADDPS512m", "r1 r2 [r3+128]"),
    (64, "vaddps zmm1{k5}{z}, zmm2, zmm3", "VADDPS512z", "r1 k5 r2 r3"),
    (64, "vaddps zmm1{k5}, zmm2, zmm3", None, ""),
]


def assemble(mode, text):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder, "sample")
        source = f".intel_syntax noprefix\n.code{mode}\n{text}\n"
        subprocess.run([f"{TOOLS}as", "-o", path], input=source.encode(), check=True)
        subprocess.run([f"{TOOLS}objcopy", "-O", "binary", "-j", ".text", path], check=True)
        return path.read_bytes()


def main():
    for mode, text, name, operands in SAMPLES:
        code = ", ".join(map(str, assemble(mode, text)))
        opcode = f"X86::{name}" if name else 0
        print(f'{{"{text}", {int(mode == 64)}, {{{code}}}, {opcode}, "{operands}"}},')


if __name__ == "__main__":
    main()
