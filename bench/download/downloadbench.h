// A large download from nginx on loopback through the download queue, next to curl's:
// without a digest against "curl -o", with an MD5 digest against "curl | tee | md5sum".
#pragma once

namespace DownloadBench {

int run(int argc, char *argv[], bool withDigest);

} // namespace DownloadBench
