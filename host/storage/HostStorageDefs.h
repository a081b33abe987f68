// Sizes shared by the storage classes.
#pragma once

// Bytes a leaf name may take, with its terminating null.
inline constexpr int HOST_FILE_NAME_LENGTH = 256;
// Bytes a path may take, with its terminating null.
inline constexpr int HOST_PATH_NAME_LENGTH = 4096;
