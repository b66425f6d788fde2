/*
 * Turns listing, change, fetch, put and delete calls on a collection into WebDAV requests, has
 * transport_ run them, and turns the answers into items, ETags and a TDavError. List, Changes and
 * Fetch read their answers through Multistatus, while Put, PutMany and Delete judge the status
 * alone. ETags tie the two sides together: the reading calls report them, and the writing calls
 * send them back as a condition, so that a resource changed in between is not overwritten or
 * deleted.
 */
#include "sync/dav_client.h"

#include "sync/fetch_pace.h"
#include "sync/multistatus.h"

#include <optional>

namespace kel {
namespace {

constexpr size_t kPutsInFlight = 4;
const QByteArray kXmlType = "application/xml; charset=utf-8";

// The multistatus of an answer, or the error saying why there is none.
std::optional<TMultistatus> Multistatus(const TDavAnswer &answer, TDavError &error) {
  // A transport error is passed on before the status or body is looked at.
  if (answer.Error) {
    error = answer.Error;
    return std::nullopt;
  }
  return MultistatusAnswer(answer.Status, answer.Body, answer.Url, error);
}

// The multigets of a fetch: batches cut from the hrefs as they go out, as large and as many in
// flight as the pace says; none once one failed. A request's tag is the size of its batch.
class TMultigetQueue : public TDavTransport::TQueue {
public:
  TMultigetQueue(const QUrl &collection, const QStringList &hrefs, const TDavProtocol &protocol,
                 int idleTimeout, std::vector<TDavResource> &items, TDavError &error)
      : collection_(collection), hrefs_(hrefs), report_(protocol.MultigetReport()),
        data_(protocol.DataProperty()), pace_(idleTimeout), items_(items), error_(error) {}

  std::function<void(qint64, qint64)> Progress;

  bool Next(TDavRequest &request, size_t &tag) override {
    // The shared error also serves as the stop signal: once a Finished call has set it, no further
    // batch goes out.
    if (error_ || next_ >= hrefs_.size())
      return false;
    // The pace is asked anew for each batch, and next_ moves by what was really cut, as mid()
    // stops at the end of the list. With 120 hrefs and a steady 50 items the batches hold 50, 50
    // and 20.
    const QStringList batch = hrefs_.mid(next_, pace_.Items());
    next_ += batch.size();
    tag = static_cast<size_t>(batch.size());
    request = {"REPORT",
               collection_,
               MultigetBody(report_, data_, batch),
               {{"Depth", "1"}, {"Content-Type", kXmlType}}};
    return true;
  }
  size_t InFlight() const override { return pace_.InFlight(); }

  void Finished(size_t batch, TDavAnswer &answer) override {
    // Counts the hrefs asked for, not the items received, and does so before the error check, so
    // progress also moves on for a failed batch.
    done_ += static_cast<qint64>(batch);
    if (Progress)
      Progress(done_, hrefs_.size());
    if (error_)
      return;
    const std::optional<TMultistatus> read = Multistatus(answer, error_);
    if (!read)
      return;
    // Only an answer that could be read reaches the pace; a failed one tells it nothing.
    pace_.Answered(static_cast<qsizetype>(batch), answer.ServiceMs);
    for (const TDavResponse &response : read->Responses) {
      QByteArray data = response.Value(data_);
      // Resources that are gone or come without data are left out, and items are added as answers
      // finish. The result can therefore be shorter than the hrefs and in another order: match it
      // by Href, not by position.
      if (response.Status != 404 && !data.isEmpty())
        items_.push_back({response.Href, response.ETag, std::move(data)});
    }
  }

private:
  // These references, like items_ and error_ below, point at the arguments and locals of Fetch, so
  // the queue must not outlive that call.
  const QUrl &collection_;
  const QStringList &hrefs_;
  const TDavProperty report_, data_;
  TFetchPace pace_;
  std::vector<TDavResource> &items_;
  TDavError &error_;
  qsizetype next_ = 0;
  qint64 done_ = 0;
};

TDavError PutError(const TDavAnswer &answer) {
  if (answer.Error)
    return answer.Error;
  return StatusError(answer.Status, answer.Url);
}

} // namespace

TDavClient::TDavClient(TDavAccount account, const TDavProtocol &protocol)
    : transport_(std::move(account)), protocol_(protocol) {}

std::vector<TDavItem> TDavClient::List(const QUrl &collection, QByteArray &syncToken,
                                       TDavError &error) {
  error = {};
  syncToken.clear();
  const TDavAnswer answer = transport_.RunOne(
      {"PROPFIND", collection, EtagPropfindBody(), {{"Depth", "1"}, {"Content-Type", kXmlType}}},
      progress_);
  const std::optional<TMultistatus> read = Multistatus(answer, error);
  if (!read)
    return {};
  std::vector<TDavItem> items;
  for (const TDavResponse &response : read->Responses) {
    // The response about the collection itself is no item; it only brings the sync token, which
    // stays empty when the server gives none.
    if (IsAbout(response, answer.Url)) {
      syncToken = response.SyncToken;
      continue;
    }
    // Nested collections and members reported with a status outside 2xx are not listed.
    if (response.IsCollection || response.Status < 200 || response.Status > 299)
      continue;
    items.push_back({response.Href, response.ETag});
  }
  return items;
}

bool TDavClient::Changes(const QUrl &collection, const QByteArray &token,
                         std::vector<TDavItem> &changed, QStringList &removed, QByteArray &newToken,
                         TDavError &error) {
  error = {};
  changed.clear();
  removed.clear();
  newToken.clear();
  const TDavAnswer answer = transport_.RunOne({"REPORT",
                                               collection,
                                               SyncCollectionBody(token),
                                               {{"Depth", "0"}, {"Content-Type", kXmlType}}},
                                              progress_);
  // The server no longer knows the token (403/409 with valid-sync-token, or another refusal).
  if (!answer.Error && answer.Status >= 400 && answer.Status <= 499 && answer.Status != 401) {
    // All 4xx statuses except 401 end here as dfPrecondition, even a 404. A 401 concerns the login
    // and not the token, so it goes on to Multistatus with the remaining statuses.
    error = DavFailure(TDavFailure::dfPrecondition, QStringLiteral("sync token expired"),
                       answer.Status);
    return false;
  }
  const std::optional<TMultistatus> read = Multistatus(answer, error);
  if (!read)
    return false;
  for (const TDavResponse &response : read->Responses) {
    if (IsAbout(response, answer.Url))
      continue;
    // A sync report marks a removed member with 404. Members with other statuses outside 2xx end
    // up in neither list.
    if (response.Status == 404)
      removed.append(response.Href);
    else if (!response.IsCollection && response.Status >= 200 && response.Status <= 299)
      changed.push_back({response.Href, response.ETag});
  }
  newToken = read->SyncToken;
  // Without a new token the next call would have nothing to continue from, so the answer counts as
  // failed. Both lists may be filled by then; they are valid only when the result is true.
  if (newToken.isEmpty()) {
    error = Unreadable(answer.Url, QStringLiteral("the answer has no sync-token"));
    return false;
  }
  return true;
}

std::vector<TDavResource> TDavClient::Fetch(const QUrl &collection, const QStringList &hrefs,
                                            TDavError &error) {
  error = {};
  std::vector<TDavResource> items;
  // The queue writes straight into items and error. After a failure items still holds what earlier
  // batches brought, so the caller has to look at error first.
  TMultigetQueue queue(collection, hrefs, protocol_, transport_.IdleTimeout(), items, error);
  queue.Progress = progress_;
  transport_.Run(queue);
  return items;
}

TDavRequest TDavClient::PutRequest(const QString &href, const QByteArray &data,
                                   const QByteArray &ifMatch) const {
  TDavRequest request{"PUT", Resolve(href), data, {{"Content-Type", protocol_.MediaType()}}};
  // An empty ifMatch means a new resource: If-None-Match with * makes the server refuse if the
  // href already exists. Otherwise If-Match makes it refuse when the resource no longer has that
  // ETag.
  if (ifMatch.isEmpty())
    request.Headers.emplaceBack("If-None-Match", "*");
  else
    request.Headers.emplaceBack("If-Match", ifMatch);
  return request;
}

QByteArray TDavClient::Put(const QString &href, const QByteArray &data, const QByteArray &ifMatch,
                           TDavError &error) {
  const TDavAnswer answer = transport_.RunOne(PutRequest(href, data, ifMatch), progress_);
  error = PutError(answer);
  // A server may leave the ETag out of its answer to a PUT, so an empty result alone is no
  // failure; error decides.
  return error ? QByteArray() : answer.ETag;
}

void TDavClient::PutMany(
    const std::vector<std::tuple<QString, QByteArray, QByteArray>> &puts,
    const std::function<void(size_t, const QByteArray &, const TDavError &)> &done) {
  std::vector<TDavRequest> requests;
  requests.reserve(puts.size());
  for (const auto &[href, data, ifMatch] : puts)
    requests.push_back(PutRequest(href, data, ifMatch));
  qint64 count = 0;
  // The requests stand in the order of puts, so index names the entry an answer belongs to even
  // when answers arrive out of order. The lambda holds count and done by reference, so it may run
  // only while this call lasts. Progress follows done and counts failed puts too.
  transport_.RunAll(std::move(requests), kPutsInFlight, [&](size_t index, TDavAnswer &answer) {
    const TDavError error = PutError(answer);
    done(index, error ? QByteArray() : answer.ETag, error);
    if (progress_)
      progress_(++count, qint64(puts.size()));
  });
}

bool TDavClient::Delete(const QString &href, const QByteArray &ifMatch, TDavError &error) {
  TDavRequest request{"DELETE", Resolve(href), {}, {}};
  // With an empty ifMatch the resource is deleted whatever its current state.
  if (!ifMatch.isEmpty())
    request.Headers.emplaceBack("If-Match", ifMatch);
  const TDavAnswer answer = transport_.RunOne(request, progress_);
  // A 404 counts as success, since the resource is already gone, which is what the call was to
  // achieve.
  error = answer.Error
              ? answer.Error
              : (answer.Status == 404 ? TDavError() : StatusError(answer.Status, answer.Url));
  return !error;
}

} // namespace kel
