# The hardening Debian applies to its own packages, for the Release build
# (and so the package): fortified string and memory functions, stack
# protection, control-flow protection where the compiler has it, a
# position-independent executable, and relocations resolved and made
# read-only at start-up.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(release "$<CONFIG:Release>")
set(hardening_flags -fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection have_stack_clash_protection)
if(have_stack_clash_protection)
    list(APPEND hardening_flags -fstack-clash-protection)
endif()
check_cxx_compiler_flag(-fcf-protection have_cf_protection)
if(have_cf_protection)
    list(APPEND hardening_flags -fcf-protection)
endif()
add_compile_options("$<${release}:${hardening_flags}>")
# Fortification needs the optimiser, which Release has.
add_compile_definitions("$<${release}:_FORTIFY_SOURCE=2>")
add_link_options("$<${release}:LINKER:-z,relro,-z,now>")
