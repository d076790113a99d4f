// The one translation unit that compiles GoogleTest's header for test-pch
// (tests/CMakeLists.txt); the test executables reuse what it makes.
