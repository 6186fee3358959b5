// The functions that stand beside the tables in the file of a fixed-length decoder.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

/// Writes the function that cuts a run of bits out of a word.
void emitFieldFromInstruction(raw_ostream& OS);

/// Writes the function that evaluates a predicate by its index.
void emitCheckDecoderPredicate(ArrayRef<StringRef> Predicates, raw_ostream& OS);

/// Writes the function that runs a decoder text by its index.
void emitDecodeToMCInst(ArrayRef<StringRef> Decoders, raw_ostream& OS);

/// Writes the interpreter of the tables.
void emitDecodeInstruction(raw_ostream& OS);

} // namespace vorn
