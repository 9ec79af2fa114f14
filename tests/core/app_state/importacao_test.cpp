// Writing conversations read from other assistants' histories: what is stored, idempotence,
// identities across accounts, the chat folders, the synced sources and the start-up sync.

#include "core/app_state/importacao.h"

#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/texto/redator.h"

#include <QDir>
#include <QUuid>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class Importacao : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        aguardar(servicos::store().setContaLocal(u"Ana@Exemplo.com"_s));
        estado().provedores().definirProvedores({perfil(u"p1"_s, u"modelo-x"_s)});
    }
    static ConversaDeFora deFora(const QString& id, const QString& titulo, QList<Fala> falas,
                                 const QString& fonte = u"claude-code"_s) {
        ConversaDeFora c;
        c.fonte = fonte;
        c.nomeDaFonte = fonte == u"codex" ? u"OpenAI Codex"_s : u"Claude Code"_s;
        c.titulo = titulo;
        c.caminho = u"/casa/"_s + fonte + u"/"_s + id + u".jsonl"_s;
        c.id = id;
        c.modificadaEm = QDateTime::fromMSecsSinceEpoch(1'700'000'123'000, Qt::UTC);
        c.falas = std::move(falas);
        return c;
    }
    static QList<Fala> duas(const QString& resposta = u"Resposta"_s) {
        return {{u"user"_s, u"Pergunta"_s}, {u"assistant"_s, resposta}};
    }
    static int importar(QList<ConversaDeFora> lista) {
        return aguardar(app_state::importarVarias(estado(), std::move(lista), {}));
    }
};

} // namespace

TEST_F(Importacao, WritesAnOrdinaryLocalConversationFiledUnderTheSource) {
    const ConversaDeFora c = deFora(u"S1"_s, u"Título de fora"_s, duas());
    QList<std::pair<int, int>> progresso;
    app_state::OpcoesDaImportacao opcoes;
    opcoes.progresso = [&](int feitas, int total) { progresso << std::pair{feitas, total}; };
    EXPECT_EQ(aguardar(app_state::importarVarias(estado(), {c}, opcoes)), 1);
    EXPECT_EQ(progresso, (QList<std::pair<int, int>>{{1, 1}}));

    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    const auto guardada = aguardar(servicos::db().getConversation(id));
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->title, u"Título de fora"_s);
    EXPECT_EQ(guardada->projeto, u"Claude Code"_s);
    EXPECT_EQ(guardada->conta, u"ana@exemplo.com"_s);
    EXPECT_EQ(guardada->providerId, u"p1"_s);
    EXPECT_EQ(guardada->model, u"modelo-x"_s);
    EXPECT_FALSE(guardada->sincroniza);
    EXPECT_EQ(guardada->createdAt, 1'700'000'123'000);
    const QList<Message> mensagens = mensagensDe(id);
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[0].id, id + u":0"_s);
    EXPECT_EQ(mensagens[1].id, id + u":1"_s);
    EXPECT_EQ(mensagens[1].role, u"assistant"_s);
    EXPECT_EQ(mensagens[1].text(), u"Resposta"_s);
    EXPECT_EQ(mensagens[1].createdAt, 1'700'000'123'001);
    EXPECT_EQ(mensagens[1].status, QString::fromLatin1(models::statusConcluida));
    // The source became a chat folder, once; the list shows the conversation.
    EXPECT_EQ(servicos::store().pastas().count(u"Claude Code"_s), 1);
    EXPECT_TRUE(std::any_of(estado().lista().conversas().begin(), estado().lista().conversas().end(),
                            [&](const Conversation& x) { return x.id == id; }));
}

// The source's folder is stamped as made, after the name's last deletion, as one the person makes:
// without the stamp the next workspace pass takes a name deleted before for still deleted and
// drops the folder. A folder already there keeps its stamp.
TEST_F(Importacao, TheSourcesFolderIsStampedMadeAfterItsNamesLastDeletion) {
    Store& s = servicos::store();
    const qint64 apagada = QDateTime::currentSecsSinceEpoch() + 30;
    ASSERT_TRUE(aguardar(s.setPastasApagadas({{u"Claude Code"_s, apagada}})));
    ASSERT_TRUE(aguardar(s.setPastas({u"Minha"_s})));
    ASSERT_TRUE(aguardar(s.setPastasEm({{u"Minha"_s, 7}})));
    EXPECT_EQ(importar({deFora(u"S1"_s, u"Um"_s, duas()), deFora(u"S2"_s, u"Dois"_s, duas(), u"codex"_s)}),
              2);
    EXPECT_EQ(s.pastas(), (QStringList{u"Minha"_s, u"Claude Code"_s, u"OpenAI Codex"_s}));
    EXPECT_EQ(s.pastasEm().value(u"Claude Code"_s), apagada + 1);
    EXPECT_GT(s.pastasEm().value(u"OpenAI Codex"_s), 0);
    EXPECT_EQ(s.pastasEm().value(u"Minha"_s), 7);
}

TEST_F(Importacao, ASecondUnchangedImportWritesNothingAndChangesAreRewritten) {
    const ConversaDeFora c = deFora(u"S1"_s, u"Título"_s, duas());
    EXPECT_EQ(importar({c}), 1);
    EXPECT_EQ(importar({c}), 0);
    EXPECT_EQ(servicos::store().pastas().count(u"Claude Code"_s), 1);

    // A new answer in the history, and a title the person changed here: both come back.
    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    aguardar(estado().lista().renomearConversa(id, u"Meu nome"_s));
    const ConversaDeFora maior = deFora(u"S1"_s, u"Título"_s, duas() << Fala{u"user"_s, u"Mais uma"_s});
    EXPECT_EQ(importar({maior}), 1);
    EXPECT_EQ(mensagensDe(id).size(), 3);
    EXPECT_EQ(aguardar(servicos::db().getConversation(id))->title, u"Título"_s);
}

TEST_F(Importacao, AConversationThePersonWentOnWithKeepsTheirMessagesAndGetsOnlyWhatIsNew) {
    const ConversaDeFora c = deFora(u"S1"_s, u"Título"_s, duas());
    EXPECT_EQ(importar({c}), 1);
    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    // The person goes on here, with another model, after the imported lines.
    Conversation guardadaAntes = *aguardar(servicos::db().getConversation(id));
    guardadaAntes.model = u"modelo-da-pessoa"_s;
    aguardar(servicos::db().upsertConversation(guardadaAntes));
    const qint64 depois = 1'800'000'000'000;
    const Message daPessoa = usuario(id, u"Continuei aqui"_s, depois);
    aguardar(servicos::db().upsertMessage(daPessoa));

    // The same history again writes nothing.
    EXPECT_EQ(importar({c}), 0);
    EXPECT_EQ(mensagensDe(id).size(), 3);

    // The history grew, and an earlier line was corrected at its source.
    const ConversaDeFora maior =
        deFora(u"S1"_s, u"Título"_s, duas(u"Resposta corrigida"_s) << Fala{u"user"_s, u"Mais uma"_s});
    EXPECT_EQ(importar({maior}), 1);
    const QList<Message> mensagens = mensagensDe(id);
    ASSERT_EQ(mensagens.size(), 4);
    EXPECT_EQ(mensagens[0].id, id + u":0"_s);
    EXPECT_EQ(mensagens[1].id, id + u":1"_s);
    EXPECT_EQ(mensagens[1].text(), u"Resposta corrigida"_s);
    EXPECT_EQ(mensagens[1].createdAt, 1'700'000'123'001);
    EXPECT_EQ(mensagens[2].id, daPessoa.id);
    EXPECT_EQ(mensagens[2].text(), u"Continuei aqui"_s);
    EXPECT_EQ(mensagens[3].id, id + u":2"_s);
    EXPECT_EQ(mensagens[3].text(), u"Mais uma"_s);
    EXPECT_GT(mensagens[3].createdAt, depois);
    EXPECT_EQ(aguardar(servicos::db().getConversation(id))->model, u"modelo-da-pessoa"_s);

    // A shorter history (a line gone at the source) removes nothing the conversation holds.
    EXPECT_EQ(importar({deFora(u"S1"_s, u"Título"_s, {{u"user"_s, u"Pergunta"_s}})}), 0);
    EXPECT_EQ(mensagensDe(id).size(), 4);
}

TEST_F(Importacao, SecretsInAnImportedHistoryAreNotKept) {
    const QString chave = u"sk-ant-api03-"_s + QString(40, u'a');
    const ConversaDeFora c = deFora(
        u"S1"_s, u"Título"_s,
        {{u"user"_s, u"curl -H \"Authorization: Bearer abcdef123456\" https://x"_s},
         {u"assistant"_s, u"Use a chave "_s + chave}});
    EXPECT_EQ(importar({c}), 1);
    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    const QList<Message> mensagens = mensagensDe(id);
    ASSERT_EQ(mensagens.size(), 2);
    for (const Message& m : mensagens) {
        EXPECT_TRUE(m.text().contains(QString::fromUtf16(RedatorDeSegredos::kMarca))) << m.text().toStdString();
        EXPECT_FALSE(m.text().contains(u"abcdef123456"_s));
        EXPECT_FALSE(m.text().contains(chave));
    }
    // The redacted copy counts as the same history: a second import writes nothing.
    EXPECT_EQ(importar({c}), 0);
}

TEST_F(Importacao, WithoutSessionIdWhiteSpaceChangesFindTheSameConversation) {
    ConversaDeFora c = deFora(QString(), u"T"_s, {{u"user"_s, u"olá  mundo"_s}, {u"assistant"_s, u"oi"_s}});
    c.id = c.assinaturaConteudo();
    c.idLegado = c.assinaturaConteudo();
    EXPECT_EQ(importar({c}), 1);
    ConversaDeFora mudada = c;
    mudada.falas[0].texto = u"olá mundo"_s;
    mudada.id = mudada.assinaturaConteudo();
    EXPECT_EQ(mudada.id, c.id);
    EXPECT_EQ(importar({mudada}), 1);
    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    EXPECT_EQ(mensagensDe(id)[0].text(), u"olá mundo"_s);
    EXPECT_EQ(importar({mudada}), 0);
}

TEST_F(Importacao, AnIdOfAnotherAccountGetsAConversationOfOurOwn) {
    const ConversaDeFora c = deFora(u"S2"_s, u"T"_s, duas());
    const QString id = Importador::idLocal(c, u"ana@exemplo.com"_s);
    // The computed id is already another account's.
    Conversation alheia = conversa(id);
    alheia.conta = u"beto"_s;
    aguardar(servicos::db().upsertConversation(alheia));

    EXPECT_EQ(importar({c}), 1);
    QString nossa;
    for (const Conversation& x : estado().lista().conversas())
        if (x.id.startsWith(id + u"~"_s)) nossa = x.id;
    ASSERT_FALSE(nossa.isEmpty());
    EXPECT_TRUE(QUuid::fromString(nossa.mid(id.size() + 1)).isNull() == false);
    EXPECT_EQ(aguardar(servicos::db().getConversation(id))->conta, u"beto"_s);
    // A later import finds it again through the "~" form.
    EXPECT_EQ(aguardar(app_state::idDaImportacaoExistente(estado(), c)), nossa);
    EXPECT_EQ(importar({c}), 0);
}

TEST_F(Importacao, ImportsOfEarlierFormsAreFoundAgain) {
    const ConversaDeFora c = deFora(u"S3"_s, u"T"_s, duas());
    // Stored by an import that carried no account.
    const QString semConta = Importador::idLocal(c);
    aguardar(servicos::db().upsertConversation(conversa(semConta)));
    aguardar(servicos::db().replaceMessages(semConta, {}));
    Conversation guardada = *aguardar(servicos::db().getConversation(semConta));
    guardada.conta = u"ana@exemplo.com"_s;
    aguardar(servicos::db().upsertConversation(guardada));
    EXPECT_EQ(aguardar(app_state::idDaImportacaoExistente(estado(), c)), semConta);
    EXPECT_EQ(importar({c}), 1);
    EXPECT_EQ(mensagensDe(semConta).size(), 2);
    EXPECT_FALSE(aguardar(servicos::db().getConversation(Importador::idLocal(c, u"ana@exemplo.com"_s))));
}

TEST_F(Importacao, SourcesAreRememberedOnlyWhenSyncIsOn) {
    importar({deFora(u"S4"_s, u"T"_s, duas())});
    EXPECT_TRUE(servicos::store().fontesDeImportacaoSincronizadas().isEmpty());
    aguardar(servicos::store().setSincronizarImportacoes(true));
    importar({deFora(u"S5"_s, u"T"_s, duas(), u"codex"_s)});
    EXPECT_EQ(servicos::store().fontesDeImportacaoSincronizadas(), QSet<QString>{u"codex"_s});
    app_state::OpcoesDaImportacao semRegistro;
    semRegistro.registrarFontes = false;
    aguardar(app_state::importarVarias(estado(), {deFora(u"S6"_s, u"T"_s, duas())}, semRegistro));
    EXPECT_EQ(servicos::store().fontesDeImportacaoSincronizadas(), QSet<QString>{u"codex"_s});
}

TEST_F(Importacao, SwitchingTheAccountStopsBeforeTheNextConversation) {
    app_state::OpcoesDaImportacao opcoes;
    opcoes.progresso = [](int feitas, int) {
        if (feitas == 1) apoio::aguardar(servicos::store().setContaLocal(u"beto"_s));
    };
    aguardar(servicos::store().setSincronizarImportacoes(true));
    const int escritas = aguardar(app_state::importarVarias(
        estado(), {deFora(u"A"_s, u"T"_s, duas()), deFora(u"B"_s, u"T"_s, duas())}, opcoes));
    EXPECT_EQ(escritas, 1);
    EXPECT_FALSE(servicos::store().pastas().contains(u"Claude Code"_s));
    EXPECT_TRUE(servicos::store().fontesDeImportacaoSincronizadas().isEmpty());
    EXPECT_FALSE(aguardar(servicos::db().getConversation(
        Importador::idLocal(deFora(u"B"_s, u"T"_s, duas()), u"ana@exemplo.com"_s))));
}

TEST_F(Importacao, TheStartUpSyncReadsTheSyncedSourcesAgain) {
    QTemporaryDir casa;
    const QByteArray antigo = qgetenv("HOME");
    qputenv("HOME", casa.path().toUtf8());
    QDir().mkpath(casa.filePath(u".codex/sessions/2026"_s));
    QFile f(casa.filePath(u".codex/sessions/2026/r.jsonl"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"type":"session_meta","payload":{"id":"cx-1"}})"
            "\n"
            R"({"type":"event_msg","payload":{"type":"user_message","message":"Olá"}})"
            "\n"
            R"({"type":"event_msg","payload":{"type":"agent_message","message":"Oi!"}})"
            "\n");
    f.close();

    // Off, or on without sources: nothing.
    EXPECT_EQ(aguardar(app_state::sincronizarImportacoesExternas(estado())), 0);
    aguardar(servicos::store().setSincronizarImportacoes(true));
    EXPECT_EQ(aguardar(app_state::sincronizarImportacoesExternas(estado())), 0);
    aguardar(servicos::store().setFontesDeImportacaoSincronizadas({u"codex"_s, u"claude-code"_s}));
    // Another sync already running: nothing.
    estado().lista().definirSincronizandoImportacoes(true);
    EXPECT_EQ(aguardar(app_state::sincronizarImportacoesExternas(estado())), 0);
    estado().lista().definirSincronizandoImportacoes(false);

    EXPECT_EQ(aguardar(app_state::sincronizarImportacoesExternas(estado())), 1);
    EXPECT_FALSE(estado().lista().sincronizandoImportacoes());
    EXPECT_TRUE(std::any_of(estado().lista().conversas().begin(), estado().lista().conversas().end(),
                            [](const Conversation& x) { return x.title == u"Olá"; }));
    EXPECT_EQ(aguardar(app_state::sincronizarImportacoesExternas(estado())), 0);
    qputenv("HOME", antigo);
}

namespace {

// A signed-in owner ("eu") whose model answers "feito", and a history of two exchanges
// imported into the conversation `id`, open on screen.
class ImportacaoDepoisDaPessoa : public TurnoDoDono {
public:
    ConversaDeFora historia(int trocas) const {
        ConversaDeFora c;
        c.fonte = u"claude-code"_s;
        c.nomeDaFonte = u"Claude Code"_s;
        c.titulo = u"Título"_s;
        c.caminho = u"/casa/claude-code/"_s + chave + u".jsonl"_s;
        c.id = chave;
        // Before the test clock: what the person does here comes after the history.
        c.modificadaEm = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC);
        for (int i = 0; i < trocas; ++i)
            c.falas << Fala{u"user"_s, u"Pergunta %1"_s.arg(i)}
                    << Fala{u"assistant"_s, u"Resposta %1"_s.arg(i)};
        return c;
    }
    static int importar(const ConversaDeFora& c) {
        return aguardar(app_state::importarVarias(estado(), {c}, {}));
    }
    // The stored texts in their order, read from the file itself: the process's kept copy of
    // a history knows nothing of a row a trigger wrote.
    static QStringList textos(const QString& conversaId) {
        db_desktop::Conexao c = aguardar(servicos::db().db());
        const db_desktop::Linhas linhas = aguardar(
            c.consultar(u"SELECT * FROM messages WHERE conversation_id = '%1' ORDER BY created_at, id"_s.arg(
                conversaId)));
        QStringList t;
        for (const Linha& l : linhas)
            t << Message::fromRow(l).text();
        return t;
    }
    void abrir(const QString& conversaId) {
        estado().conversaAberta().mudarAtual(*aguardar(servicos::db().getConversation(conversaId)));
        estado().conversaAberta().mudarMensagens(mensagensDe(conversaId));
    }
    // The history's own id and the conversation it is imported into.
    QString chave;
    QString id;
};

} // namespace

// The person removes imported lines here (or sends while the import waits); the history then
// grows at its source and is imported again: nothing removed comes back, nothing of theirs is
// lost, and the lines new at the source come after.
TEST_F(ImportacaoDepoisDaPessoa, NothingRemovedReturnsAndNothingWrittenHereIsLost) {
    struct Caso {
        const char* nome;
        std::function<void(ImportacaoDepoisDaPessoa&)> mexer;
        QStringList esperado;
    };
    const QStringList novas{u"Pergunta 2"_s, u"Resposta 2"_s};
    const QList<Caso> casos{
        {"an imported line deleted",
         [](ImportacaoDepoisDaPessoa& t) {
             t.abrir(t.id);
             aguardar(estado().conversaAberta().excluirMensagem(t.id + u":1"_s));
         },
         QStringList{u"Pergunta 0"_s, u"Pergunta 1"_s, u"Resposta 1"_s} + novas},
        {"an imported answer regenerated",
         [](ImportacaoDepoisDaPessoa& t) {
             t.abrir(t.id);
             aguardar(estado().conversaAberta().regenerar());
             t.ate([&] { return !estado().sessoesDoTurno().conversaOcupada(t.id); });
         },
         QStringList{u"Pergunta 0"_s, u"Resposta 0"_s, u"Pergunta 1"_s, u"feito"_s} + novas},
        {"an imported prompt edited and resent",
         [](ImportacaoDepoisDaPessoa& t) {
             t.abrir(t.id);
             aguardar(estado().conversaAberta().editarEReenviar(*t.guardada(t.id, t.id + u":2"_s),
                                                                u"Pergunta 1 editada"_s));
             t.ate([&] { return !estado().sessoesDoTurno().conversaOcupada(t.id); });
         },
         QStringList{u"Pergunta 0"_s, u"Resposta 0"_s, u"Pergunta 1 editada"_s, u"feito"_s} + novas},
        {"a first prompt stored between the import's read and its write",
         [](ImportacaoDepoisDaPessoa& t) {
             // The prompt lands when the import writes the conversation's row, after it read
             // the messages: the moment a send from the screen can fall into.
             const QString conteudo = Message::conteudoJson({ContentPart::text(u"Primeiro pedido"_s)});
             db_desktop::Conexao c = aguardar(servicos::db().db());
             aguardar(
                 c.executar(uR"(CREATE TRIGGER pedido_no_meio AFTER UPDATE ON conversations WHEN NEW.id = '%1'
                     BEGIN INSERT OR IGNORE INTO messages (id, conversation_id, role, content_json,
                     created_at, updated_at) VALUES ('pedido', '%1', 'user', '%2', 1800000000000,
                     1800000000000); END)"_s.arg(t.id, QString(conteudo).replace(u"'"_s, u"''"_s))));
         },
         QStringList{u"Pergunta 0"_s, u"Resposta 0"_s, u"Pergunta 1"_s, u"Resposta 1"_s} + novas +
             QStringList{u"Primeiro pedido"_s}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        chave = QString::fromLatin1(caso.nome);
        ASSERT_EQ(importar(historia(2)), 1);
        id = Importador::idLocal(historia(2), u"eu"_s);
        ASSERT_EQ(textos(id).size(), 4);
        caso.mexer(*this);

        EXPECT_EQ(importar(historia(3)), 1);
        EXPECT_EQ(textos(id), caso.esperado);
        // The same history once more changes nothing.
        EXPECT_EQ(importar(historia(3)), 0);
        EXPECT_EQ(textos(id), caso.esperado);
    }
}
