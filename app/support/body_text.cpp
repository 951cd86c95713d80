/*
 * Splits the Content-Type header into a lower-case media type and charset, then decodes the body
 * with the charset these two lead to. The whole body is decoded in one call and no state survives
 * it. A body that fails part way gives an exception, not partial text.
 */
#include "support/body_text.h"

#include "support/errors.h"

#include <QStringDecoder>

namespace {

struct MediaType
{
    QByteArray type;
    QByteArray charset;
};

// A header of Text/HTML; Charset="UTF-8" gives type text/html and charset utf-8. When the charset
// is named twice, the last one wins.
MediaType parseMediaType(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    MediaType media{parts.value(0).trimmed().toLower(), {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        media.charset = value.toLower();
    }
    if (media.type.isEmpty())
        media.type = "application/octet-stream";
    return media;
}

// application/json and the types with the +json suffix (application/graphql-response+json): JSON
// text, which is UTF-8.
bool isJson(const QByteArray &type)
{
    return type == "application/json" ||
           (type.startsWith("application/") && type.endsWith("+json"));
}

QByteArray charsetFor(const MediaType &media)
{
    // An empty value, as in charset="", counts as no charset.
    if (!media.charset.isEmpty())
        return media.charset;
    return isJson(media.type) ? QByteArray("utf-8") : QByteArray("iso-8859-1");
}

} // namespace

QString BodyText::decode(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetFor(parseMediaType(contentType));
    // Stateless makes a sequence cut off at the end of the body an error instead of holding it
    // back for a next call.
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw FormatError(
            QStringLiteral("Unsupported charset: %1").arg(QString::fromLatin1(charset)));
    // The conversion runs when the result becomes a QString, so hasError() has to be asked after
    // this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Invalid %1 data in the response body")
                              .arg(QString::fromLatin1(charset)));
    return text;
}
