#pragma once

// Reading a public web page as plain text, for the tool "ler_pagina". The address is
// fenced to the public internet: names of this computer or of the internal network and
// IP literals are refused by their text, a name that resolves to a non-public address is
// refused before connecting, and a plain-http request goes to the address that was
// checked. At most one redirect, 2 MiB of body, 60,000 characters of text.

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

// Every failure of a page read; its text is the sentence for the model.
class FalhaLeituraPagina : public std::runtime_error {
public:
    explicit FalhaLeituraPagina(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

namespace CercaDePagina {
// The refusal for an address that may not be read, or none.
std::optional<QString> recusa(const QString& endereco);
bool enderecoPublico(const QHostAddress& endereco);
} // namespace CercaDePagina

namespace LeitorDePagina {

inline constexpr qint64 kMaiorCorpo = 2'097'152;
inline constexpr qsizetype kMaiorTexto = 60'000;

// The page's readable text; throws FalhaLeituraPagina.
QCoro::Task<QString> ler(QString endereco);
// Readable text of an HTML (or plain) body: scripts, styles and comments out, block
// ends as line breaks, tags out, common entities decoded, blanks collapsed, trimmed,
// cut at kMaiorTexto characters with a notice.
QString texto(const QString& html);

// Test-only: the name lookup, and where a checked address really connects (so a
// loopback stand-in can play a public site). Empty functions restore the system's.
struct Rede {
    std::function<QList<QHostAddress>(QString host)> resolver;
    std::function<std::pair<QHostAddress, quint16>(QHostAddress, quint16)> desviar;
};
void _definirRedeParaTeste(Rede rede);

} // namespace LeitorDePagina
