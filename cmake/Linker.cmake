# GNU ld spends most of half a minute linking the debug test binary, once per build folder and
# again on every change; lld links the same objects in a few seconds. scripts/setup.sh installs
# it, and a machine without it links with the compiler's default.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VARNOCK_HAVE_LLD)
if(VARNOCK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
