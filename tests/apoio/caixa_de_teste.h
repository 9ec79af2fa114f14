#pragma once

// The team inbox's desktop side as a case sees it: the notifications the inbox would show,
// the photos it asks for (answered by `buscarFoto`, none when unset) and the taps that show
// the main window; the store is the process's of the moment.

#include "core/app_state/servicos.h"
#include "data/store.h"
#include "equipe/anfitriao_da_caixa.h"

#include <QList>
#include <QStringList>

namespace apoio {

class AnfitriaoDaCaixaDeTeste final : public AnfitriaoDaCaixa {
public:
    struct Notificada {
        QString texto, titulo;
        int id = 0;
        std::optional<RemetenteDoAviso> remetente;
        std::function<void()> aoTocar;
    };
    QList<Notificada> notificadas;
    QStringList fotosPedidas;
    int toques = 0;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString caminho)> buscarFoto;

    QCoro::Task<> notificarNoDesktop(QString texto, QString titulo, int id,
                                     std::optional<RemetenteDoAviso> remetente,
                                     std::function<void()> aoTocar) override {
        notificadas << Notificada{std::move(texto), std::move(titulo), id, std::move(remetente),
                                  std::move(aoTocar)};
        co_return;
    }
    QCoro::Task<std::optional<QByteArray>> fotoDoAviso(QString caminho) override {
        fotosPedidas << caminho;
        if (!buscarFoto) co_return std::nullopt;
        auto buscando = buscarFoto(std::move(caminho));
        co_return co_await std::move(buscando);
    }
    void tocarNoDesktop() override { ++toques; }
    Store& store() override { return servicos::store(); }
};

} // namespace apoio
