/*
 * Gives the drawer cases a common fixture that rebuilds the shared state, saves conversations and
 * opens the drawer on them. SetUp goes from the clock to the settings store, the database and then
 * the objects that read from them. A case saves its rows with guardar and then calls abrir, which
 * loads them into the list. TearDown works the other way, removing the drawer before the state it
 * uses.
 */
#pragma once

// The drawer on screen over a real database and settings store, the local owner "eu",
// grouping by project, on a fixed clock.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "ui/base/tema.h"
#include "ui/navegacao/conversation_drawer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace gaveta_teste {

using namespace conversation_drawer;

// Noon in local time, so the instant depends on the time zone but the day and hour do not. Ages of
// a few hours therefore stay within the same day.
inline const qint64 kAgora = QDateTime(QDate(2026, 3, 15), QTime(12, 0)).toMSecsSinceEpoch();

class Gaveta : public ::testing::Test {
public:
    void SetUp() override {
        relogio::RelogioManual::instalar(kAgora);
        tema::aplicar(tema::Modo::claro, 1.0);
        // Reset first: it lets a write of the case before end, which would bring the file back.
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::aguardar(servicos::store().init());
        apoio::reiniciarBanco({pasta.path()});
        // The root and its parts are remade after the store and the database, so that they start
        // from the new ones and keep nothing from the case before.
        apoio::raizNova();
        objetosDaRaiz().refazerProjetosParaTeste();
        partes_da_raiz::refazerTarefas();
        refazerParteDaRaiz<StatusDasConversas>();
        ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"eu"_qs)));
        e().lista().definirAgrupamentoParaTeste(models::Agrupamento::projeto);
    }
    void TearDown() override {
        // The drawer goes while the root and the database still exist, because its destruction
        // changes the list's filter and starts work that reads them.
        gaveta.reset();
        // The drawer lifts its filter as it goes; that reload ends before the database does.
        apoio::girarAte([] { return !AppState::instance().lista().filtroPublicado().has_value(); }, 5'000);
        girar();
        apoio::raizNova();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::reiniciarBanco();
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }
    static AppState& e() { return AppState::instance(); }
    // Runs a limited number of short rounds, so work that keeps itself going cannot hang a case.
    // processEvents leaves deleteLater objects waiting here, so they are deleted by the last line.
    static void girar() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a conversation last active atras milliseconds before kAgora, with one message in it,
    // and waits for both writes. An empty title becomes the id, which keeps rows easy to
    // recognise.
    static Conversation guardar(const QString& id, const QString& projeto = {}, qint64 atras = 0,
                                bool fixada = false, const QString& titulo = {}) {
        Conversation c(id, titulo.isEmpty() ? id : titulo, u"p1"_qs, u"m"_qs, kAgora - atras, kAgora - atras,
                       u"eu"_qs);
        c.projeto = projeto;
        c.pinned = fixada;
        apoio::aguardar(servicos::db().upsertConversation(c));
        Message m(app_state::newId(), id, u"user"_qs, {ContentPart::text(u"olá"_qs)}, c.createdAt,
                  c.createdAt);
        apoio::aguardar(servicos::db().upsertMessage(m));
        return c;
    }
    // The reload is awaited after the drawer is shown, and girar then lets the rows be built.
    // Conversations saved later need another reload to be sure to appear.
    void abrir(int altura = 700) {
        gaveta = std::make_unique<ConversationDrawer>(true, true);
        gaveta->resize(300, altura);
        gaveta->show();
        apoio::aguardar(e().lista().recarregarConversas());
        girar();
    }
    static int conversasNasLinhas(const QList<LinhaDaGaveta>& linhas) {
        return int(std::count_if(linhas.cbegin(), linhas.cend(), [](const LinhaDaGaveta& l) {
            return std::holds_alternative<models::LinhaDeConversa>(l);
        }));
    }
    // Gives the position of the group's "more" row, or -1 when the group shows none.
    int indiceDoMais(const QString& grupo) {
        const QList<LinhaDaGaveta> linhas = gaveta->linhasParaMostrar();
        for (int i = 0; i < linhas.size(); ++i)
            if (const auto* m = std::get_if<MaisDaPasta>(&linhas[i]); m && m->grupo == grupo) return i;
        return -1;
    }
    QTemporaryDir pasta;
    std::unique_ptr<ConversationDrawer> gaveta;
};

} // namespace gaveta_teste
