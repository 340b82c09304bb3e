#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

// A request ready to send: the address, the request with its headers and time-out, and the JSON body.
struct PreparedRequest {
    QUrl url;
    QNetworkRequest request;
    QByteArray body;
    // The model may think for minutes before its first byte (a non-streamed reasoning answer), so the
    // request is held to the session's idle limit instead of the ordinary one.
    bool thinksLong = false;
};
