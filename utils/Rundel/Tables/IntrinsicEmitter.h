// -gen-intrinsic and -gen-tgt-intrinsic: the backend whose sections the IntrinsicEmitter*.cpp files
// write.

#pragma once

#include "Target/CodeGenIntrinsics.h"
#include "vorn/Support/raw_ostream.h"

#include <memory>
#include <vector>

namespace vorn {

// Computed in the files that write them; shared, so that they may be held where they are
// incomplete.
struct AttributeSets;
struct BuiltinMap;
struct SignatureTables;

/// Writes the tables by which a compiler knows its intrinsics. An intrinsic's ID is its position in
/// the list plus one; ID 0 stands for no intrinsic.
class IntrinsicEmitter {
public:
  IntrinsicEmitter(std::vector<CodeGenIntrinsic> Intrinsics, bool ForTarget, raw_ostream& OS);

  /// Works out and checks all tables, in the order of their sections, and then writes them.
  void run();

private:
  std::shared_ptr<const SignatureTables> computeSignatureTables() const;
  std::shared_ptr<const AttributeSets> computeAttributeSets() const;
  /// The names that `Compiler` gives the intrinsics in the member `Builtin`, by target prefix.
  std::shared_ptr<const BuiltinMap> computeBuiltinMap(StringRef Compiler,
                                                      std::string CodeGenIntrinsic::*Builtin) const;

  void emitEnumeration() const;
  void emitNameTable() const;
  void emitOverloadTable() const;
  void emitSignatureTables(const SignatureTables& Tables) const;
  void emitAttributeFunction(const AttributeSets& Sets) const;
  /// Writes the lookup of the names of one compiler's builtins.
  void EmitIntrinsicToBuiltinMap(StringRef Compiler, const BuiltinMap& Map) const;

  const std::vector<CodeGenIntrinsic> Intrinsics;
  const bool ForTarget;
  raw_ostream& OS;
};

} // namespace vorn
