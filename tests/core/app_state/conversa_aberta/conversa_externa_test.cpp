#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

using namespace estado_teste;

namespace {

// The open conversation "c" with one message; then "another writer" changes the file.
class ConversaExterna : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        aguardar(servicos::db().upsertConversation(conversa("c")));
        aguardar(servicos::db().upsertMessage(primeira));
        aguardar(estado().conversaAberta().abrirConversa(u"c"_qs, std::nullopt, true, false));
        ASSERT_EQ(estado().conversaAberta().mensagens().size(), 1);
    }
    void escreverPorFora() { aguardar(servicos::db().upsertMessage(usuario("c", "de outra janela", 2))); }
    const Message primeira = usuario("c", "oi", 1);
};

} // namespace

TEST_F(ConversaExterna, TheOpenConversationTakesWhatAnotherWriterStored) {
    QSignalSpy avisos(&estado(), &AppState::mudou);
    aguardar(estado().conversaAberta().recarregarConversaExterna(u"c"_qs));
    EXPECT_EQ(avisos.count(), 0) << "nothing changed: nothing redrawn";

    escreverPorFora();
    aguardar(estado().conversaAberta().recarregarConversaExterna(u"c"_qs));
    ASSERT_EQ(estado().conversaAberta().mensagens().size(), 2);
    EXPECT_EQ(estado().conversaAberta().mensagens()[1].text(), u"de outra janela");
    EXPECT_EQ(avisos.count(), 1);

    // A status change alone counts too.
    Message falhou = primeira;
    falhou.status = QString::fromLatin1(models::statusFalhou);
    aguardar(servicos::db().upsertMessage(falhou));
    aguardar(estado().conversaAberta().recarregarConversaExterna(u"c"_qs));
    EXPECT_EQ(estado().conversaAberta().mensagens()[0].status, QString::fromLatin1(models::statusFalhou));
}

TEST_F(ConversaExterna, ABusyOrClosedConversationIsLeftAlone) {
    escreverPorFora();
    estado().sessoesDoTurno().sessaoDe(u"c"_qs)->gerando = true; // a turn is writing it
    aguardar(estado().conversaAberta().recarregarConversaExterna(u"c"_qs));
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 1);
    estado().sessoesDoTurno().sessaoDe(u"c"_qs)->gerando = false;

    aguardar(estado().conversaAberta().recarregarConversaExterna(u"outra"_qs));
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 1);
    aguardar(estado().conversaAberta().recarregarConversaExterna(u"c"_qs));
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 2);
}
