#pragma once

// What the model asks the connected browser to open, made safe to open: a web address as
// it is (a loopback one only while something answers there), a project file through the
// local preview server (never as a file address), anything else as a failed action with
// a sentence for the model. Also the texts of the browser extension's error codes.

#include "core/ferramentas/ferramentas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

enum class TipoDeAbertura { vazio, web, local, invalido };

struct PedidoDeAbertura {
    TipoDeAbertura tipo = TipoDeAbertura::vazio;
    std::optional<QUrl> url;
    QString caminho;

    // A web address on this computer: localhost, *.localhost, ::1 or 127.x.y.z.
    bool loopback() const;
};

namespace AberturaDePagina {
PedidoDeAbertura classificar(const QString& texto);
// Whether something accepts a TCP connection at the address's host and port within 1.5 s.
QCoro::Task<bool> servidorLocalResponde(QUrl endereco);
QString servidorParado(const QUrl& endereco);
QString arquivoInexistente(const QString& caminho);
QString enderecoInvalido(const QString& texto);
QString erroDaExtensao(const QString& codigo);
} // namespace AberturaDePagina

namespace AberturaNoNavegador {

struct Preparo {
    // The project file being served; empty for a web address.
    QString caminhoLocal;
    std::optional<Acao> falha;
    QUrl url;
};
// `servicos` answers the project, the fence and the preview server.
QCoro::Task<Preparo> prepararAberturaNoNavegador(AnfitriaoDasFerramentas& servicos,
                                                 const Ferramenta* ferramenta, QString texto,
                                                 std::optional<Projeto> projeto, Zona zona);

} // namespace AberturaNoNavegador
