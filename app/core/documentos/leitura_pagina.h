#pragma once

// The body of a fetched page and its readable text: the part of page reading that the
// page tool, mentions of pages and the browser bridge share.

#include <QCoro/QCoroTask>
#include <QString>
#include <stdexcept>

namespace transport {
class RespostaHttp;
}

// Every failure of a page read; its text is the sentence for the model.
class FalhaLeituraPagina : public std::runtime_error {
public:
    explicit FalhaLeituraPagina(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

namespace leitura_pagina {

inline constexpr qint64 kMaiorCorpo = 2'097'152;
inline constexpr qsizetype kMaiorTexto = 60'000;

// The body as text in the character set its content type names (UTF-8 when it names none
// this system knows, malformed bytes replaced); stops reading and throws FalhaLeituraPagina
// as soon as more than kMaiorCorpo bytes arrived.
QCoro::Task<QString> _corpo(transport::RespostaHttp& resposta);
QString textoDoCorpo(const QByteArray& bytes, const QByteArray& tipoDeConteudo);
// Readable text of an HTML or plain page: scripts, styles and comments out, block ends as
// line breaks, tags out, common entities decoded, blanks collapsed, trimmed, cut after
// kMaiorTexto characters with a notice.
QString _texto(const QString& html);

} // namespace leitura_pagina
