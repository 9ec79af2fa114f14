#pragma once

// The context window's tests that need no central state: a plain host whose fields the tests set and
// read, and a fixture that opens only the settings store and the database the meter and the
// compaction read.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/base/relogio.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class AnfitriaoDaJanelaDeTeste : public AnfitriaoDaJanelaDoContexto {
public:
    QList<ProviderProfile> perfis;
    // Ids of the profiles that count as the house provider.
    QSet<QString> daCasa;
    std::optional<Conversation> aberta;
    QList<Message> abertas;
    qsizetype mcps = 0;
    bool gerando = false;
    QSet<QString> comFila;
    // What the service did to its neighbours.
    QStringList chavesPedidas;
    int mensagensTrocadas = 0;
    struct ResumoEntregue {
        QString conversaId;
        QString projeto;
    };
    QList<ResumoEntregue> resumos;

    QList<ProviderProfile> provedores() const override { return perfis; }
    std::optional<ProviderProfile> provedorDaSincronia() const override {
        for (const ProviderProfile& p : perfis)
            if (p.zuSync) return p;
        return std::nullopt;
    }
    std::optional<ProviderProfile> provedorAtivo() const override {
        return perfis.isEmpty() ? std::nullopt : std::optional(perfis.first());
    }
    std::optional<ProviderProfile>
    provedorDaConversa(const std::optional<Conversation>& conversa) const override {
        if (!conversa) return provedorAtivo();
        for (const ProviderProfile& p : perfis)
            if (p.id == conversa->providerId) return p;
        return std::nullopt;
    }
    bool ehDaCasa(const ProviderProfile& perfil) const override { return daCasa.contains(perfil.id); }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) override {
        chavesPedidas << idDoPerfil;
        co_return QStringLiteral("chave");
    }
    std::optional<Conversation> conversaAberta() const override { return aberta; }
    QList<Message> mensagensAbertas() const override { return abertas; }
    void mudarMensagensAbertas(QList<Message> mensagens) override {
        abertas = std::move(mensagens);
        ++mensagensTrocadas;
    }
    qsizetype mcpsAtivosDe(const std::optional<Conversation>& conversa) const override {
        return conversa ? mcps : 0;
    }
    bool streaming() const override { return gerando; }
    bool conversaOcupada(const QString&) const override { return false; }
    bool temPedidosNaFila(const QString& conversaId) const override { return comFila.contains(conversaId); }
    void salvarResumoDoProjeto(const Conversation& conversa, const Message&, qint64,
                               const std::optional<Projeto>&, const QString& nome, qint64) override {
        resumos << ResumoEntregue{conversa.id, nome};
    }
};

// A fresh settings store (not loaded: no personality prompt counts) and an empty database.
class JanelaSemRaiz : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        // Reset first: it lets a write of the case before end, which would bring the file back.
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::reiniciarBanco({pasta.path()});
    }
    void TearDown() override {
        apoio::reiniciarBanco();
        relogio::RelogioManual::desinstalar();
    }

    // Loads the preferences as a started program has them (the personality prompt counts then).
    static void abrirStore() { apoio::aguardar(servicos::store().init()); }

    static ProviderProfile perfil(const QString& id, const QString& modelo = QStringLiteral("modelo-a")) {
        ProviderProfile p;
        p.id = id;
        p.name = id;
        p.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
        p.model = modelo;
        return p;
    }
    static Conversation conversa(const QString& id, const QString& provedor = QStringLiteral("p1"),
                                 const QString& modelo = QString()) {
        const qint64 agora = app_state::nowMs();
        return Conversation(id, QStringLiteral("Nova conversa"), provedor, modelo, agora, agora, QString());
    }

    QTemporaryDir pasta;
    AnfitriaoDaJanelaDeTeste anfitriao;
    JanelaDoContexto janela{anfitriao};
};
