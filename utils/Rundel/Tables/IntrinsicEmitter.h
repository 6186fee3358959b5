// -gen-intrinsic and -gen-tgt-intrinsic: the backend whose sections the IntrinsicEmitter*.cpp files
// write.

#pragma once

#include "Target/CodeGenIntrinsics.h"
#include "vorn/Support/raw_ostream.h"

#include <vector>

namespace vorn {

/// Writes the tables by which a compiler knows its intrinsics. An intrinsic's ID is its position in
/// the list plus one; ID 0 stands for no intrinsic.
class IntrinsicEmitter {
public:
  IntrinsicEmitter(std::vector<CodeGenIntrinsic> Intrinsics, bool ForTarget, raw_ostream& OS)
      : Intrinsics(std::move(Intrinsics)), ForTarget(ForTarget), OS(OS) {}

  void run();

private:
  void emitEnumeration();
  void emitNameTable();
  void emitOverloadTable();
  void emitSignatureTables();
  void emitAttributeFunction();

  /// Writes the lookup of the names that `Compiler` gives the intrinsics in the member `Builtin`.
  void EmitIntrinsicToBuiltinMap(StringRef Compiler, std::string CodeGenIntrinsic::*Builtin);

  const std::vector<CodeGenIntrinsic> Intrinsics;
  const bool ForTarget;
  raw_ostream& OS;
};

} // namespace vorn
