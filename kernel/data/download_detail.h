#pragma once
// The outcome of one download, beside its bool result.
namespace Kelo {

struct DownloadDetail {
  enum Status : int {
    nothing = 0,    // nothing to report
    no_answer = 1,  // failed before an HTTP answer could be judged (value 0)
    http_status = 2,  // the server answered other than 200 (value = its status)
  };
  DownloadDetail() = default;
  explicit DownloadDetail(Status s) : status(s) {}
  DownloadDetail(Status s, int v) : status(s), value(v) {}
  bool operator==(const DownloadDetail&) const = default;

  Status status = nothing;
  int value = 0;
};

}  // namespace Kelo
