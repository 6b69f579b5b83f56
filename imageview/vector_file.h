// One line file of a vector set: the record that an image description's
// vector sets and the line editor's control file both hold.
#pragma once

#include <cstdint>

constexpr int vector_name_field = 54;  // line file base names: 53 characters

struct vector_file_entry {
    char name[vector_name_field] = {};
    float upper = 0;  // drawn while lower <= scale < upper
    float lower = 0;
    int16_t colour = 0;
};
