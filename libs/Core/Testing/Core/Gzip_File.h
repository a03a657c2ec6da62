// Gzip_File: the bytes of a gzip file, for tests whose fixtures are kept compressed (a save image
// is mostly zeros). The test links zlib.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

namespace Testing {

/// The file's bytes uncompressed; empty when it cannot be read.
inline std::vector<unsigned char> Read_Gzip_File(const std::string& path)
{
    std::vector<unsigned char> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return out;
    unsigned char buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    gzclose(f);
    return out;
}

} // namespace Testing
