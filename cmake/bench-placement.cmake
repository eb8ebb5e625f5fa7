# In a benchmark build every object's code starts on a 64-byte boundary, whatever is linked
# before it, and so does every function the compiler makes. A routine's loop then lies within
# its cache line and its fetch windows where its own file puts it, as it does when linked alone,
# rather than where the sizes of the objects before it happen to push it. The compiler aligns its
# own objects so; an assembled object's code section is given the alignment after the fact.
foreach(language IN ITEMS ASM ASM_NASM)
    if(DEFINED CMAKE_${language}_COMPILE_OBJECT AND CMAKE_OBJCOPY)
        list(APPEND CMAKE_${language}_COMPILE_OBJECT
            "${CMAKE_OBJCOPY} --set-section-alignment .text=64 <OBJECT>")
    endif()
endforeach()
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-falign-functions=64>)
