/*
 * Checks how a change of state in a long task turns into a notification. The previous state, the
 * task and a conversation title go into one function, which gives back either an event with title,
 * text, key and link, or nothing. The cases take their task from one local helper and vary the
 * state, the conversation id, the next step or the title.
 */
#include "core/tarefas/vigia_tarefas_longas.h"

#include <gtest/gtest.h>

namespace {

const QString kUuid = QStringLiteral("3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f");

// The default conversation equals kUuid, which the link check relies on; the request is padded
// with spaces so that trimming shows.
MissaoLonga missao(EstadoMissaoLonga estado,
                   QString conversa = QStringLiteral("3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f")) {
    MissaoLonga m;
    m.id = QStringLiteral("m1");
    m.conversaId = std::move(conversa);
    m.pedido = QStringLiteral("  Refatorar o módulo  ");
    m.ciclo = 3;
    m.estado = estado;
    return m;
}

} // namespace

TEST(EventoDaTarefaLonga, TituloTextoChaveELinkPorEstado) {
    // One letter over the limit: 81 come back as 80 plus the ellipsis.
    const QString titulo81 = QString(81, u't');
    MissaoLonga pausada = missao(EstadoMissaoLonga::pausada);
    auto e = vigia_tarefas_longas::eventoDaTarefaLonga(EstadoMissaoLonga::ativa, pausada, titulo81);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->titulo, u"Tarefa longa pausada");
    EXPECT_EQ(e->texto, QString(80, u't') + u"…");
    EXPECT_EQ(e->chave, u"m1#3#pausada");
    EXPECT_EQ(e->link, u"lumora://conversa/" + kUuid + u"?aba=longa");

    pausada.proximoPasso = QString(150, u'p');
    e = vigia_tarefas_longas::eventoDaTarefaLonga(EstadoMissaoLonga::ativa, pausada, QString());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->texto, QString(140, u'p') + u"…") << "the next step wins when there is one";

    // With no previous state, a finished task still gives an event. "local-1" is not a UUID, so
    // the link opens the task list instead of a conversation.
    e = vigia_tarefas_longas::eventoDaTarefaLonga(
        std::nullopt, missao(EstadoMissaoLonga::concluida, QStringLiteral("local-1")), QStringLiteral("  "));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->titulo, u"Tarefa longa concluída");
    EXPECT_EQ(e->texto, u"Refatorar o módulo") << "the request when the title is empty";
    EXPECT_EQ(e->link, u"lumora://tarefas?aba=longa");
    EXPECT_EQ(e->chave, u"m1#3#concluida");

    e = vigia_tarefas_longas::eventoDaTarefaLonga(
        EstadoMissaoLonga::ativa, missao(EstadoMissaoLonga::limiteAtingido), QStringLiteral("T"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->texto, u"Toque para revisar e decidir se continua.");
    // The key ends in "limite", not in the enumerator's name.
    EXPECT_EQ(e->chave, u"m1#3#limite");
    e = vigia_tarefas_longas::eventoDaTarefaLonga(EstadoMissaoLonga::ativa, missao(EstadoMissaoLonga::parada),
                                                  QStringLiteral("T"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->titulo, u"Tarefa longa interrompida");

    // No event comes from resuming, from an unchanged state, or from a task first seen waiting for
    // the network.
    EXPECT_FALSE(vigia_tarefas_longas::eventoDaTarefaLonga(
        EstadoMissaoLonga::pausada, missao(EstadoMissaoLonga::ativa), QStringLiteral("T")));
    EXPECT_FALSE(vigia_tarefas_longas::eventoDaTarefaLonga(
        EstadoMissaoLonga::pausada, missao(EstadoMissaoLonga::pausada), QStringLiteral("T")));
    EXPECT_FALSE(vigia_tarefas_longas::eventoDaTarefaLonga(
        std::nullopt, missao(EstadoMissaoLonga::aguardandoRede), QStringLiteral("T")));
}
