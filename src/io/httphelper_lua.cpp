// Script surface of the general HTTP client: the switches, the request and its response.
#include "io/HttpHelper.h"
#include "script/ManagerClass.h"

namespace rk {

// Scripts see these classes under the quoted names only, so the strings must stay stable while the
// C++ members behind them may be renamed.
void RegisterHttpHelper(script::Registry& reg) {
    // The numbers in the three enumerations are fixed by hand; inserting an entry in the middle
    // would shift the meaning of values scripts already use.
    reg.Enum("HTTPMethods")
        .Value("Get", 0)
        .Value("Head", 1)
        .Value("Post", 2)
        .Value("Put", 3)
        .Value("Delete", 4)
        .Value("Patch", 5);
    reg.Enum("HTTPRequestStates")
        .Value("Initial", 0)
        .Value("Queued", 1)
        .Value("Processing", 2)
        .Value("Finished", 3)
        .Value("Error", 4)
        .Value("Aborted", 5)
        .Value("ConnectionTimedOut", 6)
        .Value("TimedOut", 7);
    reg.Enum("Loglevels")
        .Value("All", 0)
        .Value("Information", 1)
        .Value("Warning", 2)
        .Value("Error", 3)
        .Value("Exception", 4)
        .Value("None", 5);

    using P = HTTPResponse;
    // No constructor is registered, so scripts cannot create a response and only work with those
    // handed to them, for example through a request's Response property.
    reg.Class<P>("HTTPResponse", script::ObjectKind::Plain)
        .Field("StatusCode", &P::StatusCode)
        .Field("Message", &P::Message)
        .Property("IsSuccess", &P::IsSuccess)
        .Field("Data", &P::Data)
        .Property("DataAsText", &P::DataAsText)
        .Method("GetFirstHeaderValue", &P::GetFirstHeaderValue, {"name"});

    using R = HTTPRequest;
    // Callback is both a constructor argument and a field, so a script can replace it after
    // creating the request. State, Exception and Response have getters only: a script can follow
    // the outcome but not set it.
    reg.Class<R>("HTTPRequest", script::ObjectKind::Plain)
        .Ctor<std::string, OnRequestFinishedDelegate>({"uri", "callback"})
        .Field("Uri", &R::Uri)
        .Field("MethodType", &R::MethodType)
        .Field("RawData", &R::RawData)
        .Field("Timeout", &R::Timeout)
        .Field("ConnectTimeout", &R::ConnectTimeout)
        .Field("Proxy", &R::Proxy)
        .Field("Callback", &R::Callback)
        .Method("AddHeader", &R::AddHeader, {"name", "value"})
        .Method("SetHeader", &R::SetHeader, {"name", "value"})
        .Method("AddCookie", &R::AddCookie, {"name", "value"})
        .Method("Send", &R::Send)
        .Method("Abort", &R::Abort)
        .Property("State", &R::State)
        .Property("Exception", &R::Exception)
        .Property("Response", &R::Response);

    using H = HttpHelper;
    // The four setters have no matching getters here, so a script that wants to restore an earlier
    // value has to remember it itself.
    reg.StaticClass("HttpHelper")
        .Static("CreateHttpRequest", &H::CreateHttpRequest,
                {"url", "proxyUrl", "cookies", "callBack"})
        .Static("SetHttpLoggerLevel", &H::SetHttpLoggerLevel, {"value"})
        .Static("SetHttpThreaded", &H::SetHttpThreaded, {"value"})
        .Static("SetHttpThreadFrequencyInMS", &H::SetHttpThreadFrequencyInMS, {"value"})
        .Static("SetMaxConnectionPerServer", &H::SetMaxConnectionPerServer, {"value"});
}

}  // namespace rk
