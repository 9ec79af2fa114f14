#include "core/tarefas/execucoes_interrompidas.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "data/db.h"
#include "plataforma/instancia_unica.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kAgora = 1'700'000'500'000;

class ExecucoesInterrompidas : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid() && execucao.isValid());
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
        relogio::RelogioManual::instalar(kAgora);
        Db::reiniciarParaTeste({pasta.path()});
        Conversation c(u"c"_qs, u"Conversa"_qs, u"p"_qs, u"m"_qs, 1, 1, {});
        apoio::aguardar(Db::instance().upsertConversation(c));
        gravar(mensagem(u"pedido"_qs, u"user"_qs, u"completed"_qs, u"Conte a história"_qs, 100));
        gravar(mensagem(u"cortada"_qs, u"assistant"_qs, u"streaming"_qs, u"Era uma vez"_qs, 200));
        // Killed before its first piece of text.
        gravar(mensagem(u"vazia"_qs, u"assistant"_qs, u"streaming"_qs, QString(), 300));
        gravar(mensagem(u"pronta"_qs, u"assistant"_qs, u"completed"_qs, u"Fim."_qs, 50));
    }
    void TearDown() override {
        InstanciaUnica::instance().reiniciarParaTeste();
        janela_secundaria::_desmarcarParaTeste();
        Db::reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }

    static Message mensagem(const QString& id, const QString& papel, const QString& status, const QString& texto,
                            qint64 em) {
        QList<ContentPart> partes;
        if (!texto.isEmpty()) partes << ContentPart::text(texto);
        Message m(id, u"c"_qs, papel, partes, em, em);
        m.status = status;
        return m;
    }
    static void gravar(const Message& m) { apoio::aguardar(Db::instance().upsertMessage(m)); }
    static Message lida(const QString& id) {
        for (const Message& m : apoio::aguardar(Db::instance().listMessages(u"c"_qs)))
            if (m.id == id) return m;
        ADD_FAILURE() << "no message " << id.toStdString();
        return mensagem(id, {}, {}, {}, 0);
    }
    static QStringList estados() {
        QStringList r;
        for (const Message& m : apoio::aguardar(Db::instance().listMessages(u"c"_qs)))
            r << m.id + u'=' + m.status;
        return r;
    }

    QTemporaryDir pasta;
    QTemporaryDir execucao;
    QByteArray runtimeAntes;
};

} // namespace

TEST_F(ExecucoesInterrompidas, TheStartClosesEveryAnswerLeftStreamingAndKeepsItsText) {
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar()), 2);
    for (const QString& id : {u"cortada"_qs, u"vazia"_qs}) {
        const Message m = lida(id);
        EXPECT_EQ(m.status, u"blocked") << id.toStdString();
        EXPECT_EQ(m.error, u"execucao_interrompida: o aplicativo fechou antes da confirmação final"_qs);
        EXPECT_EQ(m.updatedAt, kAgora);
    }
    EXPECT_EQ(lida(u"cortada"_qs).text(), u"Era uma vez");
    EXPECT_EQ(lida(u"pronta"_qs).status, u"completed");
    EXPECT_FALSE(lida(u"pronta"_qs).error);
    EXPECT_EQ(lida(u"pedido"_qs).updatedAt, 100);
    EXPECT_TRUE(apoio::aguardar(Db::instance().listMessagesEmAndamento()).isEmpty());
    // A second start finds nothing left to close.
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar()), 0);
}

// Their answers may be streaming for real: a floating window, or a second start while the
// first main window still runs, leaves them alone.
TEST_F(ExecucoesInterrompidas, NothingIsClosedWhileAMainWindowMayStillBeStreaming) {
    const QStringList antes = estados();
    janela_secundaria::marcarJanelaSecundaria();
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar()), 0);
    janela_secundaria::_desmarcarParaTeste();
    ASSERT_TRUE(InstanciaUnica::instance().servir([](QString) {}));
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar()), 0);
    EXPECT_EQ(estados(), antes);
    // The window that answered is gone: the next start closes them.
    InstanciaUnica::instance().reiniciarParaTeste();
    EXPECT_EQ(apoio::aguardar(execucoes_interrompidas::recuperar()), 2);
}
