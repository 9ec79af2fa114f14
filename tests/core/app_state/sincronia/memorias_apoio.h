#pragma once

// The memories' tests: the list's account fixture with memories of the owner "eu" kept in
// the real database and the account stand-in's memories; SincroniaDasMemorias runs the
// memory sync of its own account sync service behind a stand-in host.

#include "core/app_state/lista/lista_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/anfitriao_falso.h"

namespace memorias_teste {

using namespace lista_teste;

class Memorias : public ListaComConta {
public:
    // A memory of the owner "eu".
    static Memoria guardarMemoria(const QString& id, const QString& texto, const QString& estadoDeSync,
                                  std::optional<QString> remoto = std::nullopt, qint64 revisao = 0,
                                  qint64 atualizada = 1'600'000'000'000) {
        Memoria m(id);
        m.texto = texto;
        m.conta = u"eu"_qs;
        m.syncState = estadoDeSync;
        m.remoteId = remoto;
        m.remoteRevision = revisao;
        m.origem = u"você escreveu"_qs;
        m.automatica = false;
        m.createdAt = m.updatedAt = atualizada;
        aguardar(servicos::db().upsertMemoria(m));
        return m;
    }
    static QList<Memoria> locais() { return aguardar(servicos::db().listMemorias(u"eu"_qs)); }
    static std::optional<Memoria> local(const QString& id) {
        for (const Memoria& m : locais())
            if (m.id == id) return m;
        return std::nullopt;
    }
    static Json doServidor(const char* id, const char* texto, qint64 revisao,
                           Json atualizada = 1'699'000'000) {
        return Json{{"id", id},
                    {"texto", texto},
                    {"ativa", true},
                    {"automatica", true},
                    {"origem", "da sua conta"},
                    {"revisao", revisao},
                    {"created_at", 1'690'000'000},
                    {"updated_at", atualizada}};
    }
};

// The memory sync alone, behind a stand-in host that hands it the account stand-in's profile.
class SincroniaDasMemorias : public Memorias {
public:
    void SetUp() override {
        Memorias::SetUp();
        anfitriao.perfil = estado().provedores().provedores().first();
        anfitriao.chave = QStringLiteral("chave-1");
    }
    int sincronizar() { return aguardar(sincronia.sincronizarMemorias()); }
    sincronia_teste::AnfitriaoFalso anfitriao;
    SincroniaDaConta sincronia{anfitriao};
};

} // namespace memorias_teste
