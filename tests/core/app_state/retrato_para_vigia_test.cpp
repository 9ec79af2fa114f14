/*
 * Fills the central state with a small known load and checks the snapshot handed to the freeze
 * watch, both its figures and the order of its keys.
 */
#include "estado_apoio.h"

using namespace estado_teste;

TEST_F(EstadoTeste, TheFreezeWatchSnapshotCountsTheLoadInItsKeyOrder) {
    Message resposta(u"r"_qs, u"c"_qs, u"assistant"_qs, {ContentPart::text(u"uma resposta longa"_qs)}, 2, 2);
    AcaoDaIa::Campos campos;
    campos.ferramenta = u"rodar_comando"_qs;
    resposta.acoes = {AcaoDaIa(campos), AcaoDaIa(campos)};
    estado().mensagens = {usuario("c", "oi", 1), resposta};
    estado().conversas = {conversa("c"), conversa("d"), conversa("e")};
    // Asking for the session of "c" creates it, hence one session for three conversations.
    estado()._sessaoDe(u"c"_qs);
    const Json r = estado().retratoParaVigia();
    QStringList chaves;
    for (auto it = r.begin(); it != r.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves,
              (QStringList{u"gerando"_qs, u"mensagens"_qs, u"cartoes"_qs, u"maior_tokens"_qs, u"conversas"_qs,
                           u"tarefas"_qs, u"missoes"_qs, u"linhas"_qs, u"sessoes"_qs}));
    EXPECT_EQ(r["gerando"], false);
    EXPECT_EQ(r["mensagens"], 2);
    // Counts the answer's two actions, not the messages.
    EXPECT_EQ(r["cartoes"], 2);
    // The longest text, "uma resposta longa", has 18 characters.
    EXPECT_EQ(r["maior_tokens"], 18);
    EXPECT_EQ(r["conversas"], 3);
    EXPECT_EQ(r["sessoes"], 1);
    for (const char* chave : {"tarefas", "missoes", "linhas"})
        EXPECT_TRUE(r[chave].is_number_integer() && r[chave].get<qint64>() >= 0) << chave;
}
