// Binding all arguments of a reference at once must give the records that binding them one by one
// gives. Both ways run on seeded programs, and every record of the two results is compared.

#include "RNParser.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/MemoryBuffer.h"
#include "vorn/Support/SourceMgr.h"
#include "vorn/Support/raw_ostream.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace vorn;

namespace {

/// Every record that `Program` gives, as the default action prints them; empty when it fails.
std::string printRecords(const std::string& Program, bool BindsInOneGo) {
  SourceMgr Sources;
  Sources.AddSourceBuffer(MemoryBuffer::copyToNewBuffer(Program, "binding.rdl"), SMLoc());
  RecordKeeper Records;
  // The multiclasses, which the parser owns, are among the classes of their instances.
  RNParser Parser(Sources, Records);
  Record::BindsInOneGo = BindsInOneGo;
  const bool Failed = Parser.ParseFile();
  Record::BindsInOneGo = true;
  if (Failed)
    return {};
  std::string Text;
  raw_string_ostream OS(Text);
  OS << Records;
  OS.flush();
  return Text;
}

/// The kinds of arguments, and `bit` for fields.
enum class Kind { Int, String, Bits, Leaf, Node, Bit };

struct Argument {
  std::string Name;
  Kind Type;
};

const char* spell(Kind Type) {
  static const char* const Names[] = {"int", "string", "bits<4>", "Leaf", "Node", "bit"};
  return Names[static_cast<int>(Type)];
}

/// A class or multiclass: its arguments, and the fields that a def of it has.
struct Template {
  std::string Name;
  std::vector<Argument> Args;
  std::vector<Argument> Fields;
  bool NamesReadArgs = false; ///< Whether a def of the multiclass is named by an argument.
};

/// Draws programs of classes and multiclasses with several arguments, defaults that read earlier
/// arguments, `let`s, classes and multiclasses that pass their arguments on, multiclasses that
/// inherit others, defs named by an argument, loops and inner defms in multiclass bodies, inner
/// prefixes that hold NAME, `let`s around a defm, and the three ways of reading a field: through
/// an argument, through a field of a def an argument names, and from another def.
class ProgramDrawer {
public:
  explicit ProgramDrawer(unsigned Seed) : Engine(Seed) {}

  std::string draw() {
    Text = R"(class Leaf<int base> {
  list<int> L = [base, !add(base, 1), !add(base, 2)];
  int v = base;
  bits<4> Inst = {1, 0, ?, ?};
  int Size = ?;
}
def l0 : Leaf<10>;
def l1 : Leaf<20>;
let Size = 3 in def l2 : Leaf<0> { let L = [5]; let v = ?; let Inst = {?, 1, ?, 0}; }
class Node<Leaf leaf> { Leaf b = leaf; }
def n0 : Node<l0>;
def n1 : Node<l1>;
def A { int w = ?; int v = w; string n = NAME; list<int> l = [w, 3]; }
def ops;
class Tag<int t, string u> { int tag = t; string tu = u; }
)";
    for (unsigned I = 0, N = 2 + below(4); I != N; ++I)
      drawClass();
    for (unsigned I = 0, N = 1 + below(4); I != N; ++I)
      drawMultiClass();
    for (unsigned I = 0, N = 2 + below(6); I != N; ++I)
      drawUse();
    return Text;
  }

private:
  unsigned below(size_t Bound) { return static_cast<unsigned>(Engine() % Bound); }
  bool oneIn(size_t Odds) { return below(Odds) == 0; }
  std::string number(size_t Bound) { return std::to_string(below(Bound)); }

  template <typename T>
  const T& pick(const std::vector<T>& Items) {
    return Items[below(Items.size())];
  }

  /// An argument of `Scope` of the kind, if it has one.
  const Argument* findArg(const std::vector<Argument>& Scope, Kind Type) {
    std::vector<const Argument*> Found;
    for (const Argument& Arg : Scope)
      if (Arg.Type == Type)
        Found.push_back(&Arg);
    return Found.empty() ? nullptr : Found[below(Found.size())];
  }

  std::string constant(Kind Type) {
    switch (Type) {
      case Kind::Int:
        return oneIn(4) ? "30" + number(10) : number(16);
      case Kind::String:
        return "\"s" + number(4) + "\"";
      case Kind::Bits:
        return oneIn(2) ? number(16)
                        : "{" + bit() + ", " + bit() + ", " + bit() + ", " + bit() + "}";
      case Kind::Leaf:
        return "l" + number(3);
      case Kind::Node:
        return "n" + number(2);
      case Kind::Bit:
        return number(2);
    }
    return {};
  }
  std::string bit() { return UnsetAllowed ? pick<std::string>({"0", "1", "?"}) : number(2); }

  /// A value of the kind made of the arguments in `Scope`.
  std::string value(const std::vector<Argument>& Scope, Kind Type, bool NameKnown = true) {
    const Argument* Int = findArg(Scope, Kind::Int);
    const Argument* Str = findArg(Scope, Kind::String);
    const Argument* Bits = findArg(Scope, Kind::Bits);
    const Argument* Leaf = findArg(Scope, Kind::Leaf);
    const Argument* Node = findArg(Scope, Kind::Node);
    std::vector<std::string> Choices = {constant(Type)};
    // A choice that needs an argument of a kind that `Scope` lacks is empty.
    const auto Add = [&](const Argument* Needed, std::string Choice) {
      if (Needed && !Choice.empty())
        Choices.push_back(std::move(Choice));
    };
    switch (Type) {
      case Kind::Int:
        Add(Int, Int ? Int->Name : "");
        Add(Int, Int ? "!add(" + Int->Name + ", " + number(4) + ")" : "");
        Add(Int, Int && UnsetAllowed ? "!if(!eq(" + Int->Name + ", 2), 1, " + number(9) + ")" : "");
        Add(Leaf, Leaf ? Leaf->Name + ".v" : "");
        Add(Leaf, Leaf ? Leaf->Name + ".Size" : "");
        Add(Leaf, Leaf ? Leaf->Name + ".L[" + number(4) + "]" : "");
        Add(Node, Node ? Node->Name + ".b.L[" + number(3) + "]" : "");
        Add(Node, Node ? Node->Name + ".b.v" : "");
        Choices.push_back("A.v");
        Choices.push_back("A.l[" + number(2) + "]");
        break;
      case Kind::String:
        Add(Str, Str ? Str->Name : "");
        Add(Str, Str ? "!strconcat(" + Str->Name + ", \"x\")" : "");
        Add(Str, Str && NameKnown ? Str->Name + " # \"_\" # NAME" : "");
        Add(Str, Str ? "\"p\" # " + Str->Name + " # \"q\" # " + Str->Name : "");
        // A name cannot wait for a field of another def.
        if (FieldReadsAllowed)
          Choices.push_back("A.n");
        if (NameKnown)
          Choices.push_back("NAME");
        break;
      case Kind::Bits:
        Add(Bits, Bits ? Bits->Name : "");
        Add(Int, Int ? Int->Name : "");
        Add(Leaf, Leaf ? Leaf->Name + ".Inst" : "");
        Add(Bits, Bits && Leaf ? "{" + Bits->Name + "{0}, " + Leaf->Name + ".Inst{" + number(4) +
                                     "}, 1, " + (Node ? Node->Name + ".b.Inst{3}" : bit()) + "}"
                               : "");
        // Single bits of arguments only, which an instance takes without a walk over the bits.
        Add(Bits, Bits ? "{" + Bits->Name + "{" + number(4) + "}, " + bit() + ", " + Bits->Name +
                             "{" + number(4) + "}, " + Bits->Name + "{3}}"
                       : "");
        break;
      case Kind::Leaf:
        Add(Leaf, Leaf ? Leaf->Name : "");
        Add(Node, Node ? Node->Name + ".b" : "");
        break;
      case Kind::Node:
        Add(Node, Node ? Node->Name : "");
        break;
      case Kind::Bit:
        Add(Bits, Bits ? Bits->Name + "{" + number(4) + "}" : "");
        Add(Leaf, Leaf ? Leaf->Name + ".Inst{" + number(4) + "}" : "");
        Add(Node, Node ? Node->Name + ".b.Inst{" + number(4) + "}" : "");
        break;
    }
    return pick(Choices);
  }

  std::string fieldValue(const std::vector<Argument>& Scope, const Argument& Field) {
    return value(Scope, Field.Type);
  }

  std::vector<Argument> drawArgs(const std::string& Prefix, bool Defaults, std::string& Decl) {
    std::vector<Argument> Args;
    Decl = "<";
    for (unsigned I = 0, N = 1 + below(4); I != N; ++I) {
      Args.push_back({Prefix + std::to_string(I), static_cast<Kind>(below(5))});
      Decl += (I ? ", " : "") + std::string(spell(Args.back().Type)) + " " + Args.back().Name;
      // A default may read the arguments before it.
      if (Defaults && I + 1 == N && I != 0 && oneIn(2)) {
        // A default must be complete, and NAME is not known in a multiclass's arguments.
        const std::vector<Argument> Before(Args.begin(), Args.end() - 1);
        UnsetAllowed = false;
        FieldReadsAllowed = false;
        // Bits may be given with unset bits, which a default must not take over.
        Decl += " = " + (Args.back().Type == Kind::Bits
                             ? constant(Kind::Bits)
                             : value(Before, Args.back().Type, /*NameKnown=*/false));
        UnsetAllowed = true;
        FieldReadsAllowed = true;
      }
    }
    Decl += ">";
    return Args;
  }

  /// The template values of a reference to `Base`, drawn from `Scope`; constants only if it is
  /// empty.
  std::string templateValues(const Template& Base, const std::vector<Argument>& Scope,
                             bool AllGiven, bool NameKnown = true) {
    std::string Values = "<";
    FieldReadsAllowed = !Base.NamesReadArgs;
    size_t N = Base.Args.size();
    if (!AllGiven && N > 1 && oneIn(3))
      --N; // the last one may have a default
    for (size_t I = 0; I != N; ++I) {
      const Kind Type = Base.Args[I].Type;
      Values += (I ? ", " : "") + (Scope.empty() ? constant(Type) : value(Scope, Type, NameKnown));
    }
    FieldReadsAllowed = true;
    return Values + ">";
  }

  /// Whether the last argument of `T` has a default, which a reference may leave out.
  bool hasDefault(const Template& T) const { return Defaults.count(T.Name) != 0; }

  std::string reference(const Template& Base, const std::vector<Argument>& Scope,
                        bool NameKnown = true) {
    return Base.Name + templateValues(Base, Scope, !hasDefault(Base), NameKnown);
  }

  std::vector<Argument> drawFields(const std::string& Owner, const std::vector<Argument>& Scope,
                                   std::string& Body) {
    std::vector<Argument> Fields;
    for (unsigned I = 0, N = 1 + below(4); I != N; ++I) {
      Fields.push_back({Owner + "f" + std::to_string(I), static_cast<Kind>(below(4))});
      if (Fields.back().Type == Kind::Leaf && oneIn(2))
        Fields.back().Type = Kind::Bit;
      Body += std::string("  ") + spell(Fields.back().Type) + " " + Fields.back().Name + " = " +
              fieldValue(Scope, Fields.back()) + ";\n";
    }
    if (oneIn(3)) {
      Body += "  list<int> " + Owner +
              "l = " + pick<std::string>({"[1, 2]", "!listconcat([3], l1.L)"}) + ";\n";
      if (const Argument* Leaf = findArg(Scope, Kind::Leaf))
        Body += "  list<int> " + Owner + "s = " + Leaf->Name + ".L[0, 2];\n";
      if (const Argument* Int = findArg(Scope, Kind::Int))
        Body += "  dag " + Owner + "d = (ops " + Int->Name + ":$a, " + value(Scope, Kind::String) +
                ":$b);\n";
    }
    return Fields;
  }

  /// `let`s of some of the inherited fields.
  std::string drawLets(const std::vector<Argument>& Inherited, const std::vector<Argument>& Scope) {
    std::string Lets;
    for (const Argument& Field : Inherited)
      if (oneIn(4))
        Lets += "  let " + Field.Name + " = " + fieldValue(Scope, Field) + ";\n";
    return Lets;
  }

  /// A template named `Name` with drawn arguments, whose declaration goes to `Decl`.
  Template drawTemplate(std::string Name, std::string& Decl) {
    Template T;
    T.Name = std::move(Name);
    T.Args = drawArgs(T.Name + "a", true, Decl);
    if (Decl.find('=') != std::string::npos)
      Defaults.insert(T.Name);
    return T;
  }

  void drawClass() {
    std::string Decl;
    Template T = drawTemplate("C" + std::to_string(Classes.size()), Decl);
    std::string Header = "class " + T.Name + Decl;
    std::string Body;
    if (!Classes.empty() && oneIn(2)) {
      const Template& Base = pick(Classes);
      Header += " : " + reference(Base, T.Args);
      T.Fields = Base.Fields;
      Body += drawLets(Base.Fields, T.Args);
    }
    for (const Argument& Field : drawFields(T.Name, T.Args, Body))
      T.Fields.push_back(Field);
    Text += Header + " {\n" + Body + "}\n";
    Classes.push_back(std::move(T));
  }

  /// A string argument of `M` that a reference always gives, if it has one.
  const Argument* findGivenString(const Template& M) {
    const size_t NumGiven = M.Args.size() - hasDefault(M);
    for (size_t I = 0; I != NumGiven; ++I)
      if (M.Args[I].Type == Kind::String)
        return &M.Args[I];
    return nullptr;
  }

  /// One def of a multiclass body.
  std::string drawPrototype(Template& M) {
    // Names are kept apart across multiclasses, which may inherit prototypes from each other.
    const unsigned Index = NumPrototypes++;
    std::string Name =
        oneIn(3) ? "NAME # _n" + std::to_string(Index) : "_d" + std::to_string(Index);
    // A name that holds an argument is bound with the others.
    if (const Argument* Str = oneIn(3) ? findGivenString(M) : nullptr) {
      Name = "NAME # \"_a" + std::to_string(Index) + "\" # " + Str->Name;
      M.NamesReadArgs = true;
    }
    std::string Header = "def " + Name;
    std::vector<Argument> Inherited;
    if (oneIn(4) == false) {
      const Template& Base = pick(Classes);
      Header += " : " + reference(Base, M.Args);
      Inherited = Base.Fields;
    }
    std::string Body = drawLets(Inherited, M.Args);
    // Every prototype has `k` and `o`, which a `let` around a defm may set. A word that takes
    // bits of both `o` and an argument keeps those of `o` while it is unset.
    Body += "  int k = " + value(M.Args, Kind::Int) + ";\n";
    Body += std::string("  bits<2> o = ") + (oneIn(4) ? "1" : "?") + ";\n";
    if (const Argument* Bits = findArg(M.Args, Kind::Bits))
      Body += "  bits<4> w = {o{1}, " + Bits->Name + "{" + number(4) + "}, o{0}, " + bit() + "};\n";
    drawFields(M.Name + "p" + std::to_string(Index), M.Args, Body);
    if (!Inherited.empty() && oneIn(3)) {
      const Argument& Field = pick(Inherited);
      return "  let " + Field.Name + " = " + value(M.Args, Field.Type, /*NameKnown=*/false) +
             " in\n  " + Header + " {\n" + Body + "  }\n";
    }
    return "  " + Header + " {\n" + Body + "  }\n";
  }

  /// A reference from the body or the bases of `M` to `Inner`. Where names read the arguments of
  /// `Inner`, they come to read those of `M`, and so only those that a defm always gives: a name
  /// must be known when the defm makes its defs.
  std::string innerReference(Template& M, const Template& Inner) {
    if (!Inner.NamesReadArgs)
      return reference(Inner, M.Args, false);
    M.NamesReadArgs = true;
    const std::vector<Argument> Given(M.Args.begin(), M.Args.end() - hasDefault(M));
    return reference(Inner, Given, false);
  }

  /// A def in a loop, whose fields read the loop's value with the arguments. In a multiclass it
  /// is a prototype, and each round of the loop copies it among the defs.
  std::string drawLoop(const Template& M) {
    std::string Body = "    string fi = i;\n    bits<2> o = ?;\n";
    if (const Argument* Int = findArg(M.Args, Kind::Int))
      Body += "    int fa = !add(" + Int->Name + ", 1);\n    bits<4> fb = " + Int->Name + ";\n";
    if (const Argument* Str = findArg(M.Args, Kind::String))
      Body += "    string fs = " + Str->Name + " # i;\n";
    return "  foreach i = [\"" + number(4) + "\", \"x" + number(4) +
           "\"] in\n  def {\n    int k = " + value(M.Args, Kind::Int, /*NameKnown=*/false) + ";\n" +
           Body + "  }\n";
  }

  void drawMultiClass() {
    std::string Decl;
    Template M = drawTemplate("M" + std::to_string(MultiClasses.size()), Decl);
    // Inheriting another multiclass brings in its prototypes, bound to this one's arguments.
    std::string Header = "multiclass " + M.Name + Decl;
    if (!MultiClasses.empty() && oneIn(3)) {
      const Template& Base = pick(MultiClasses);
      Header += " : " + innerReference(M, Base);
      if (oneIn(2)) {
        Text += Header + ";\n";
        MultiClasses.push_back(std::move(M));
        return;
      }
    }
    std::string Body;
    for (unsigned I = 0, N = 1 + below(3); I != N; ++I)
      Body += drawPrototype(M);
    if (oneIn(3))
      Body += drawLoop(M);
    // An inner multiclass, given this one's arguments. A def named by an argument of the inner one
    // takes the outer prefix only through NAME.
    if (!MultiClasses.empty() && oneIn(2)) {
      const Template& Inner = pick(MultiClasses);
      Body += std::string("  defm ") + (Inner.NamesReadArgs || oneIn(2) ? "NAME # _m" : "_m") +
              std::to_string(NumPrototypes++) + " : " + innerReference(M, Inner) + ";\n";
    }
    Text += Header + " {\n" + Body + "}\n";
    MultiClasses.push_back(std::move(M));
  }

  void drawUse() {
    const std::string Name = "X" + std::to_string(NumUses++);
    if (oneIn(3)) {
      const Template& Class = pick(Classes);
      std::string Let;
      if (!Class.Fields.empty() && oneIn(3)) {
        const Argument& Field = pick(Class.Fields);
        Let = "let " + Field.Name + " = " + constant(Field.Type) + " in ";
      }
      Text += Let + "def " + Name + " : " + Class.Name +
              templateValues(Class, {}, !hasDefault(Class)) + ";\n";
      return;
    }
    const Template& M = pick(MultiClasses);
    if (oneIn(3))
      Text += "let k = " + number(50) + " in ";
    if (oneIn(4))
      Text += "let o = " + number(4) + " in ";
    Text += "defm " + Name + " : " + M.Name + templateValues(M, {}, !hasDefault(M));
    if (oneIn(4))
      Text += ", Tag<" + number(9) + ", \"t\">";
    Text += ";\n";
  }

  std::mt19937 Engine;
  std::string Text;
  std::vector<Template> Classes;
  std::vector<Template> MultiClasses;
  std::set<std::string> Defaults;
  bool UnsetAllowed = true;      ///< Cleared for defaults, which must be complete.
  bool FieldReadsAllowed = true; ///< Cleared where a value may end up in a name.
  unsigned NumUses = 0;
  unsigned NumPrototypes = 0;
};

TEST(Binding, AllArgumentsAtOnceGiveTheRecordsOfOneByOne) {
  for (unsigned Seed = 1; Seed <= 400; ++Seed) {
    const std::string Program = ProgramDrawer(Seed).draw();
    const std::string OneByOne = printRecords(Program, /*BindsInOneGo=*/false);
    ASSERT_FALSE(OneByOne.empty()) << "seed " << Seed << " draws a program that fails:\n"
                                   << Program;
    ASSERT_EQ(printRecords(Program, /*BindsInOneGo=*/true), OneByOne) << "seed " << Seed << ":\n"
                                                                      << Program;
  }
}

// A value that reads a late argument with an early one is bound afresh in every instance, however
// many arguments come before the late one.
TEST(Binding, AValueReadingSeveralArgumentsKeepsNoResultsByOne) {
  for (const unsigned NumArgs : {3u, 33u, 40u}) {
    std::string Args;
    for (unsigned Index = 0; Index != NumArgs; ++Index)
      Args += (Index ? ", int a" : "int a") + std::to_string(Index);
    const std::string Last = "a" + std::to_string(NumArgs - 1);
    std::string Program = "multiclass M<" + Args + "> {\n  def r { list<int> l = [a0, " + Last +
                          "]; dag d = (a0 " + Last + "); }\n}\n";
    for (const char* Defm : {"A", "B", "C"}) {
      Program += std::string("defm ") + Defm + " : M<";
      for (unsigned Index = 0; Index + 1 != NumArgs; ++Index)
        Program += "1, ";
      Program += std::to_string(Defm[0] - 'A') + ">;\n";
    }
    const std::string OneByOne = printRecords(Program, /*BindsInOneGo=*/false);
    ASSERT_NE(OneByOne.find("[1, 2]"), std::string::npos) << Program;
    EXPECT_EQ(printRecords(Program, /*BindsInOneGo=*/true), OneByOne) << Program;
  }
}

// The instances of a multiclass, bound by a plan from the second defm on, are the records that
// binding one by one gives: pastes of texts and arguments, computed values that read only some
// arguments, and instruction words whose operand fields are set, unset or partly unset.
TEST(Binding, PlannedInstancesGiveTheRecordsOfOneByOne) {
  const std::string Prelude = R"(class Op<int form> {
  bits<3> d = ?;
  bits<3> s = ?;
  bits<1> n = ?;
  bits<10> Word = 0;
  let Word{9-7} = form;
  let Word{6-4} = d;
  let Word{3-2} = s{1-0};
  let Word{0} = n;
}
)";
  const std::vector<std::string> Bodies = {
      // Pastes of texts and arguments, and one that waits for NAME.
      R"(  def x : Op<c> { string t = "x" # m # "." # k # "y"; string u = k # k; })"
      R"( def y : Op<2> { string v = m # "_" # NAME; string w = m; })",
      // Computed values that read the last argument, or none.
      R"(  def x : Op<c> { int i = !add(c, 1); string t = !strconcat(k, "!"); })"
      R"( def y : Op<3> { int j = !if(!eq(c, 2), 7, 8); list<int> l = !listconcat([1], [2]); })",
      // Words whose operand fields are set, partly unset, or unset again.
      R"(  def x : Op<c> { let d = 5; } def y : Op<c> { let s = {?, 1, 0}; })"
      R"( def z : Op<c> { let d = {1, ?, 0}; let s = 0; let n = 1; })",
      R"(  def x : Op<c> { bits<1> w = 1; let Word{1} = w; } def y : Op<c> { let d = ?; })"
      R"( def z : Op<c> { let s = {1, ?, 1}; })",
  };
  const std::vector<std::string> Uses = {"defm P : M<\"p\", 1, \"q\">;\n",
                                         "defm Q : M<\"\", 2, \"r\">;\n",
                                         "let d = 3 in defm R : M<\"s\", 2, \"\">;\n",
                                         "defm S : M<\"p\", 4, \"q\">, Tag<1, \"t\">;\n"};
  for (const std::string& Body : Bodies) {
    std::string Program = Prelude + "class Tag<int t, string u> { int tag = t; string tu = u; }\n" +
                          "multiclass M<string m, int c, string k> {\n" + Body + "\n}\n";
    for (const std::string& Use : Uses)
      Program += Use;
    const std::string OneByOne = printRecords(Program, /*BindsInOneGo=*/false);
    ASSERT_FALSE(OneByOne.empty()) << Program;
    EXPECT_EQ(printRecords(Program, /*BindsInOneGo=*/true), OneByOne) << Program;
  }
}

} // namespace
