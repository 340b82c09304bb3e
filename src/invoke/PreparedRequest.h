#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

// A request ready to send: the address, the request with its headers and time-out, and the JSON body.
struct PreparedRequest {
    QUrl url;
    QNetworkRequest request;
    QByteArray body;
};
