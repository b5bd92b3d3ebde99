#pragma once

// The picture module's interface. Reading a picture's size takes Qt's image
// readers (Qt GUI), whose library and the thirty-odd it brings cost every
// start of zamuro-cli some 4 ms; they are loaded the first time a size is
// asked (zamuro-picture.so). A plain C interface: no exception, no Qt type
// crosses it.
#include <cstddef>

extern "C" {

// The size of the picture in `data`, the first `size` bytes of a file (or
// all of it), read from its header without decoding it: 1 with `width`
// and `height` set, 0 when the bytes do not tell it (yet). `picture` is set
// to whether the bytes start a format the readers know.
typedef int (*ZamuroPictureSizeFn)(const char* data, size_t size, int* width, int* height,
                                   int* picture);
// The same for the file at `path` (UTF-8).
typedef int (*ZamuroPictureFileSizeFn)(const char* path, int* width, int* height);
}

#define ZAMURO_PICTURE_SIZE "zamuro_picture_size"
#define ZAMURO_PICTURE_FILE_SIZE "zamuro_picture_file_size"
