# The DOS edition: the sources of a run (NODEBELL_RUN_SOURCES, as the host
# programs have them) with the DOS host and its run-time, linked by
# src/host/dos.ld into an MZ program, build-dos/NODEBELL.EXE. Included by
# CMakeLists.txt with the toolchain of cmake/dos-i386.cmake.
enable_language(ASM)

add_executable(nodebell_dos
  ${NODEBELL_RUN_SOURCES}
  src/main.cpp
  src/run/after_write_absent.cpp
  src/run/check_option_absent.cpp
  src/textfile/decimal_value_exact.cpp
  src/textfile/exact_decimal.cpp
  src/textfile/scan_levels_portable.cpp
  src/host/dos_decisions.cpp
  src/host/dos_error_path.cpp
  src/host/dos_file_system.cpp
  src/host/dos_heap.cpp
  src/host/dos_process.cpp
  src/host/dos_runtime.cpp
  src/host/dos_start.S
  src/host/dos_system_host.cpp
  src/host/dos_terminal.cpp
)
target_include_directories(nodebell_dos PRIVATE include src)
target_compile_definitions(nodebell_dos PRIVATE NODEBELL_VERSION="${PROJECT_VERSION}")
# Real-mode code for a 386 (-m16), small (-Os), without what needs the
# compiler's own run-time, which is protected-mode code: no exceptions, no
# type information, no unwinding tables, no guarded statics.
target_compile_options(nodebell_dos PRIVATE
  -m16 -march=i386 -Os -fno-pic -fno-pie -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  -ffunction-sections -fdata-sections)
# The allocators' largest object is 8 KiB (their limit, from
# __PTRDIFF_MAX__), twice the longest line the DOS host lets the reader
# take (DosFileSystem::LongestTextLine): a text that would still grow past
# it raises the allocators' error, which dos_runtime.cpp makes 14 "Out of
# string space", as a text past its limit is on every host, rather than
# let memory run out as 7 in the middle of a text. The run's other
# containers hold a few words at most.
target_compile_options(nodebell_dos PRIVATE -U__PTRDIFF_MAX__ -D__PTRDIFF_MAX__=0x1FFF)
# The memory functions must not become calls to themselves.
set_source_files_properties(src/host/dos_runtime.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin")
target_link_options(nodebell_dos PRIVATE
  -m16 -nostdlib -static -no-pie
  -Wl,-T,${PROJECT_SOURCE_DIR}/src/host/dos.ld
  -Wl,--gc-sections -Wl,--no-check-sections -Wl,--build-id=none
  -Wl,-Map,${CMAKE_BINARY_DIR}/NODEBELL.map)
set_target_properties(nodebell_dos PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/host/dos.ld)
add_custom_command(TARGET nodebell_dos POST_BUILD
  COMMAND ${NODEBELL_DOS_OBJCOPY} -O binary $<TARGET_FILE:nodebell_dos>
          ${CMAKE_BINARY_DIR}/NODEBELL.EXE
  COMMENT "NODEBELL.EXE")
