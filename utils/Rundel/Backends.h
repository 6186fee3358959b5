// The entry functions of the backends. Each reads the records and writes its text to the stream;
// it fails only by reporting errors.

#pragma once

namespace vorn {

class raw_ostream;
class RecordKeeper;

// Instruction selection.
void EmitDAGISel(RecordKeeper& Records, raw_ostream& OS);
void EmitFastISel(RecordKeeper& Records, raw_ostream& OS);

// Tables.
void EmitAttributes(RecordKeeper& Records, raw_ostream& OS);
void EmitCallingConv(RecordKeeper& Records, raw_ostream& OS);
void EmitCTags(RecordKeeper& Records, raw_ostream& OS);
void EmitDFAPacketizer(RecordKeeper& Records, raw_ostream& OS);
void EmitInstrInfo(RecordKeeper& Records, raw_ostream& OS);
void EmitOptParser(RecordKeeper& Records, raw_ostream& OS);
void EmitRegisterInfo(RecordKeeper& Records, raw_ostream& OS);
void EmitSubtarget(RecordKeeper& Records, raw_ostream& OS);

/// Writes the intrinsics of targets if `TargetOnly` is set, and all the others if not.
void EmitIntrinsics(RecordKeeper& Records, raw_ostream& OS, bool TargetOnly);

// Assembly language.
void EmitAsmMatcher(RecordKeeper& Records, raw_ostream& OS);
void EmitAsmWriter(RecordKeeper& Records, raw_ostream& OS);

// Machine code.
void EmitCodeEmitter(RecordKeeper& Records, raw_ostream& OS);
void EmitDisassembler(RecordKeeper& Records, raw_ostream& OS);
void EmitPseudoLowering(RecordKeeper& Records, raw_ostream& OS);

} // namespace vorn
