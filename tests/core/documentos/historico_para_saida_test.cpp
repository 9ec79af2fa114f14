// Exporting a conversation: the exact Markdown and clipboard layouts, the roles kept, and the
// reads that export nothing (another account's conversation, a request gone stale).

#include "core/documentos/historico_para_saida.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The id is built from the role, so two messages of the same role in one list would share an id.
Message mensagem(const QString& papel, const QString& texto) {
    return Message(u"m-"_s + papel, u"c1"_s, papel, {ContentPart::text(texto)}, 1, 1);
}

TEST(ExportaHistorico, MarkdownAndCopyHaveTheirExactLayouts) {
    const HistoricoParaSaida h{u"Título"_s,
                               {mensagem(u"user"_s, u"Oi?"_s), mensagem(u"system"_s, u"oculto"_s),
                                mensagem(u"assistant"_s, u"  Olá!  "_s)}};
    // Three messages go in and two come out: the system one is dropped, and "  Olá!  " loses its
    // outer blanks. The argument heads the user's turns. Markdown ends every section with a blank
    // line, while the clipboard text puts its rule only between messages.
    EXPECT_EQ(h.markdown(u"Você"_s), u"# Título\n\n## Você\n\nOi?\n\n## Lumora\n\nOlá!\n\n"_s);
    EXPECT_EQ(h.textoParaCopia(u"Você"_s), u"Você\nOi?\n\n---\n\nLumora\nOlá!"_s);
    const HistoricoParaSaida vazia{u"Vazia"_s, {}};
    EXPECT_EQ(vazia.markdown(u"Você"_s), u"# Vazia\n\n"_s);
}

TEST(ExportaHistorico, ReadsNothingForAnotherAccountOrAStaleRequest) {
    const historico_para_saida::LeitorDeConversa conversa = [](QString id) -> QCoro::Task<std::optional<Conversation>> {
        std::optional<Conversation> c = Conversation(id, u"T"_s, u"p"_s, u"m"_s, 1, 1, u" Ana@Exemplo.com "_s);
        co_return c;
    };
    bool valido = true;
    int leituras = 0;
    // The captures live in the closure and not in the coroutine's frame, so this local has to
    // outlive each task made from it.
    const historico_para_saida::LeitorDeMensagens mensagens = [&](QString) -> QCoro::Task<QList<Message>> {
        ++leituras;
        co_return QList<Message>{mensagem(u"user"_s, u"x"_s)};
    };
    const auto ler = [&](const QString& conta) {
        return aguardar(historico_para_saida::lerHistoricoParaSaida(conta, u"c1"_s, mensagens, conversa,
                                                                    [&] { return valido; }));
    };
    const auto dela = ler(u"ana@exemplo.com"_s);
    ASSERT_TRUE(dela.has_value());
    EXPECT_EQ(dela->mensagens.size(), 1);
    EXPECT_FALSE(ler(u"bia@exemplo.com"_s).has_value());
    valido = false;
    EXPECT_FALSE(ler(u"ana@exemplo.com"_s).has_value());
    // The count also covers the refused account: of the three calls only the first reached the
    // message reader.
    EXPECT_EQ(leituras, 1) << "a stale request reads no messages";
}

} // namespace
