// A folder of its own for each test, and child processes for whatever exits, crashes or changes
// the state of the whole process.

#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

/// How a child process ended, and what it wrote to standard output and standard error.
struct Outcome {
  int Status; ///< The exit status, or the negated number of the signal that ended it.
  std::string Output;

  bool operator==(const Outcome&) const = default;
  friend std::ostream& operator<<(std::ostream& OS, const Outcome& Child) {
    return OS << "status " << Child.Status << " after:\n" << Child.Output;
  }
};

/// Runs each test inside a new, empty folder.
class Sandbox : public testing::Test {
protected:
  void SetUp() override {
    std::string Folder = std::filesystem::temp_directory_path() / "rundel-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(Folder.data()));
    std::filesystem::current_path(Root = Folder);
  }

  void TearDown() override {
    std::filesystem::current_path(Home);
    if (!Root.empty())
      std::filesystem::remove_all(Root);
  }

  static void writeFile(const std::filesystem::path& Path, const std::string& Text) {
    if (Path.has_parent_path())
      std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path) << Text;
  }

  static void writeScript(const std::filesystem::path& Path, const std::string& Commands) {
    writeFile(Path, "#!/bin/sh\n" + Commands + "\n");
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
  }

  static std::string readFile(const std::filesystem::path& Path) {
    std::ifstream File(Path);
    return {std::istreambuf_iterator<char>(File), {}};
  }

  /// True also for a link that leads nowhere.
  static bool exists(const std::filesystem::path& Path) {
    return std::filesystem::exists(std::filesystem::symlink_status(Path));
  }

  /// Runs `Body` in a child whose signals all have their default effect; returning is status 0.
  static Outcome inChild(const std::function<void()>& Body) {
    int Pipe[2];
    EXPECT_EQ(pipe(Pipe), 0);
    std::fflush(nullptr);
    const pid_t Child = fork();
    if (Child == 0) {
      dup2(Pipe[1], STDOUT_FILENO);
      dup2(Pipe[1], STDERR_FILENO);
      setLimit(RLIMIT_CORE, 0);
      for (int Signal = 1; Signal != NSIG; ++Signal)
        std::signal(Signal, SIG_DFL);
      Body();
      std::exit(0);
    }

    close(Pipe[1]);
    std::string Output;
    char Chunk[4096];
    for (ssize_t Count; (Count = read(Pipe[0], Chunk, sizeof(Chunk))) > 0;)
      Output.append(Chunk, Count);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    return {WIFSIGNALED(Status) ? -WTERMSIG(Status) : WEXITSTATUS(Status), Output};
  }

  static void setLimit(int Resource, rlim_t Value) {
    const rlimit Limit = {Value, Value};
    setrlimit(Resource, &Limit);
  }

private:
  const std::filesystem::path Home = std::filesystem::current_path();
  std::filesystem::path Root;
};
