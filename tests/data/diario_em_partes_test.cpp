// The journal of an execution record saved one entry per row beside its message: what a
// save writes, what a read gives back (old rows and damaged entries too), and what the other
// writes of a message do to it.

#include "data/db.h"
#include "data/diario_em_partes.h"

#include "core/ferramentas/catalogo.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/turno/conclusao_tarefa.h"
#include "db_apoio.h"

#include <gmock/gmock.h>

using namespace banco_teste;
using namespace Qt::StringLiterals;

namespace {

PedidoFerramenta pedido(int i) {
    PedidoFerramenta p;
    p.id = u"call_%1"_s.arg(i);
    p.nome = u"rodar_comando"_s;
    p.argumentos = Json{{"comando", u"make test ALVO=%1"_s.arg(i).toStdString()}};
    return p;
}

RespostaFerramenta resposta(const PedidoFerramenta& p, const QString& saida) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = true;
    r.rotulo = u"Rodou make"_s;
    r.saida = saida;
    return r;
}

// One call as a turn records it: started, then concluded.
void chamada(ExecucaoDaTarefa& e, int i) {
    const PedidoFerramenta p = pedido(i);
    retomada_duravel::iniciarNoDiario(e, p, 1'000 + i, u"Rodando make"_s, ferramentas::chamadaTemEfeito(p));
    retomada_duravel::concluirNoDiario(e, p, resposta(p, u"saída %1: ok — ✓ 日本"_s.arg(i)), 2'000 + i,
                                       ferramentas::chamadaTemEfeito(p));
}

Message comDiario(int chamadas) {
    Message m(u"m"_s, u"c"_s, u"assistant"_s, {ContentPart::text(u"Trabalhando."_s)}, 10, 10);
    m.status = u"streaming"_s;
    m.execucao = ConclusaoDeterministica::iniciarPorAlteracao(1, u"corrija os testes"_s);
    for (int i = 0; i < chamadas; ++i)
        chamada(*m.execucao, i);
    return m;
}

QStringList idsDoDiario(const std::optional<ExecucaoDaTarefa>& e) {
    QStringList ids;
    if (e)
        for (const RegistroDoDiario& r : e->diario())
            ids << r.id;
    return ids;
}

QStringList chamadas(std::initializer_list<int> is) {
    QStringList ids;
    for (int i : is)
        ids << u"call_%1"_s.arg(i);
    return ids;
}

} // namespace

class DiarioEmPartes : public BancoTeste {
protected:
    // The message as a new process reads it: nothing kept from this one's writes.
    Message lidaDoArquivo() {
        reiniciarDb();
        const QList<Message> lidas = apoio::aguardar(db().listMessages(u"c"_s));
        EXPECT_EQ(lidas.size(), 1);
        return lidas.isEmpty() ? Message(u"?"_s, u"c"_s, u"user"_s, {}, 0, 0) : lidas.first();
    }
    qint64 entradasNaTabela() {
        return noBanco("SELECT COUNT(*) FROM diario_das_execucoes WHERE mensagem_id = 'm'").toLongLong();
    }
    // Counts every entry written from now on, and every one removed.
    void contarEscritas() {
        apoio::aguardar(abrir().executar(uR"(CREATE TABLE contagem (escritas INTEGER, apagadas INTEGER);
INSERT INTO contagem VALUES (0, 0);
CREATE TRIGGER contar_escritas AFTER INSERT ON diario_das_execucoes BEGIN
  UPDATE contagem SET escritas = escritas + 1; END;
CREATE TRIGGER contar_apagadas AFTER DELETE ON diario_das_execucoes BEGIN
  UPDATE contagem SET apagadas = apagadas + 1; END;)"_s));
    }
    std::pair<qint64, qint64> escritas() {
        const Linhas l = apoio::aguardar(abrir().consultar(u"SELECT escritas, apagadas FROM contagem"_s));
        apoio::aguardar(abrir().executar(u"UPDATE contagem SET escritas = 0, apagadas = 0"_s));
        return {l.front().valor(u"escritas").toLongLong(), l.front().valor(u"apagadas").toLongLong()};
    }
};

TEST_F(DiarioEmPartes, ARecordReadsBackAsItsStoredTextWithTheJournalInItsOwnRows) {
    const Message m = comDiario(5);
    gravar(conversa("c"), {m});
    const QString coluna = noBanco("SELECT execucao_json FROM messages WHERE id = 'm'").toString();
    EXPECT_EQ(diario_em_partes::entradasDaMarca(coluna), 5);
    EXPECT_FALSE(coluna.contains(u"call_0"_s)) << "the column holds no entry";
    EXPECT_EQ(entradasNaTabela(), 5);

    // Through the kept history of this process and from the file, the same record.
    const QList<Message> guardadas = apoio::aguardar(db().listMessages(u"c"_s));
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_EQ(guardadas.first().toRow(), m.toRow());
    const Message lida = lidaDoArquivo();
    EXPECT_EQ(lida.toRow(), m.toRow());
    EXPECT_EQ(lida.execucao->textoGuardado(), m.execucao->textoGuardado());
    EXPECT_EQ(idsDoDiario(lida.execucao), chamadas({0, 1, 2, 3, 4}));
    // The answers a stop left streaming are read with their journal too.
    const QList<Message> emAndamento = apoio::aguardar(db().listMessagesEmAndamento());
    ASSERT_EQ(emAndamento.size(), 1);
    EXPECT_EQ(emAndamento.first().execucao->textoGuardado(), m.execucao->textoGuardado());
}

TEST_F(DiarioEmPartes, ACallsSavesWriteOnlyItsOwnEntryAtAnyLength) {
    Message m = comDiario(200);
    gravar(conversa("c"), {m});
    contarEscritas();
    // Started: one entry added. Concluded: that entry written again.
    const PedidoFerramenta p = pedido(200);
    retomada_duravel::iniciarNoDiario(*m.execucao, p, 5'000, u"Rodando make"_s,
                                      ferramentas::chamadaTemEfeito(p));
    apoio::aguardar(db().upsertMessage(m));
    EXPECT_EQ(escritas(), std::make_pair(qint64(1), qint64(0)));
    retomada_duravel::concluirNoDiario(*m.execucao, p, resposta(p, u"ok"_s), 5'001,
                                       ferramentas::chamadaTemEfeito(p));
    apoio::aguardar(db().upsertMessage(m));
    EXPECT_EQ(escritas(), std::make_pair(qint64(1), qint64(1)));
    // A save with nothing new writes no entry; a journal made shorter drops its tail.
    apoio::aguardar(db().upsertMessage(m));
    EXPECT_EQ(escritas(), std::make_pair(qint64(0), qint64(0)));
    QList<RegistroDoDiario> curto = m.execucao->diario();
    curto.resize(3);
    m.execucao->definirDiario(curto);
    apoio::aguardar(db().upsertMessage(m));
    EXPECT_EQ(escritas(), std::make_pair(qint64(0), qint64(198)));
    EXPECT_EQ(idsDoDiario(lidaDoArquivo().execucao), chamadas({0, 1, 2}));
}

TEST_F(DiarioEmPartes, AJournalChangedInTheMiddleRewritesFromThereOn) {
    Message m = comDiario(6);
    gravar(conversa("c"), {m});
    contarEscritas();
    QList<RegistroDoDiario> diario = m.execucao->diario();
    diario[2].saida = u"outra saída"_s;
    m.execucao->definirDiario(diario);
    apoio::aguardar(db().upsertMessage(m));
    EXPECT_EQ(escritas(), std::make_pair(qint64(4), qint64(4)));
    const Message lida = lidaDoArquivo();
    EXPECT_EQ(lida.execucao->textoGuardado(), m.execucao->textoGuardado());
    EXPECT_EQ(lida.execucao->diario()[2].saida, u"outra saída"_s);
}

TEST_F(DiarioEmPartes, ARowWrittenWholeBeforeLoadsUnchangedAndIsSavedInPartsAfter) {
    const Message m = comDiario(3);
    gravar(conversa("c"));
    // A row as every earlier version wrote it: the journal inside the column.
    Linha inteira = m.toRow();
    apoio::aguardar(abrir().inserir(u"messages"_s, inteira));
    EXPECT_FALSE(diario_em_partes::entradasDaMarca(
        noBanco("SELECT execucao_json FROM messages WHERE id = 'm'").toString()));
    Message lida = lidaDoArquivo();
    EXPECT_EQ(lida.toRow(), inteira);
    EXPECT_EQ(idsDoDiario(lida.execucao), chamadas({0, 1, 2}));

    chamada(*lida.execucao, 3);
    apoio::aguardar(db().upsertMessage(lida));
    EXPECT_EQ(entradasNaTabela(), 4);
    EXPECT_EQ(lidaDoArquivo().execucao->textoGuardado(), lida.execucao->textoGuardado());
}

// A damaged entry (a torn page, an entry that never landed) costs only itself: the others are
// read, and so is the rest of the record.
TEST_F(DiarioEmPartes, ADamagedOrMissingEntryIsLeftOutAndTheOthersAreKept) {
    struct Caso {
        const char* nome;
        QString sql;
        QStringList ficam;
    };
    const QList<Caso> casos = {
        {"the last entry torn",
         u"UPDATE diario_das_execucoes SET entrada = substr(entrada, 1, 40) WHERE posicao = 4"_s,
         chamadas({0, 1, 2, 3})},
        {"the last entry missing", u"DELETE FROM diario_das_execucoes WHERE posicao = 4"_s,
         chamadas({0, 1, 2, 3})},
        {"a middle entry's text changed",
         uR"(UPDATE diario_das_execucoes SET entrada = replace(entrada, 'ok', 'falhou') WHERE posicao = 2)"_s,
         chamadas({0, 1, 3, 4})},
        {"a middle entry's chain changed",
         u"UPDATE diario_das_execucoes SET cadeia = substr(cadeia, 2) || 'a' WHERE posicao = 1"_s,
         chamadas({0, 3, 4})},
        {"a middle entry missing", u"DELETE FROM diario_das_execucoes WHERE posicao = 1"_s,
         chamadas({0, 3, 4})},
        {"an entry past the count", u"UPDATE diario_das_execucoes SET posicao = 9 WHERE posicao = 4"_s,
         chamadas({0, 1, 2, 3})},
        {"entries of no record", u"DELETE FROM diario_das_execucoes"_s, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::aguardar(db().deleteAllConversations());
        const Message m = comDiario(5);
        gravar(conversa("c"), {m});
        apoio::aguardar(abrir().executar(c.sql));
        const Message lida = lidaDoArquivo();
        ASSERT_TRUE(lida.execucao);
        EXPECT_EQ(idsDoDiario(lida.execucao), c.ficam);
        EXPECT_EQ(lida.execucao->pedido(), u"corrija os testes"_s);
        // Every entry kept is the one saved.
        for (const RegistroDoDiario& r : lida.execucao->diario())
            EXPECT_EQ(r.saida, m.execucao->diario()[r.id.mid(5).toInt()].saida);
    }
}

// A save cut off halfway (here the disk refuses the new entry) leaves the row and every entry
// as the save before left them, and the next save writes what the first one could not.
TEST_F(DiarioEmPartes, ASaveCutOffLeavesTheEarlierEntriesAsTheyWere) {
    Message m = comDiario(5);
    gravar(conversa("c"), {m});
    const QByteArray antes = m.execucao->textoGuardado();
    apoio::aguardar(abrir().executar(uR"(CREATE TRIGGER recusar BEFORE INSERT ON diario_das_execucoes
WHEN new.posicao = 5 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END)"_s));
    chamada(*m.execucao, 5);
    m.status = u"completed"_s;
    EXPECT_THROW(apoio::aguardar(db().upsertMessage(m)), db_desktop::ErroSqlite);
    Message lida = lidaDoArquivo();
    EXPECT_EQ(lida.status, u"streaming"_s) << "the row is the earlier one too";
    EXPECT_EQ(lida.execucao->textoGuardado(), antes);

    apoio::aguardar(abrir().executar(u"DROP TRIGGER recusar"_s));
    apoio::aguardar(db().upsertMessage(m));
    lida = lidaDoArquivo();
    EXPECT_EQ(lida.execucao->textoGuardado(), m.execucao->textoGuardado());
    EXPECT_EQ(idsDoDiario(lida.execucao), chamadas({0, 1, 2, 3, 4, 5}));
}

TEST_F(DiarioEmPartes, AnUnreadableMarkReadsAsARecordWithoutJournal) {
    for (
        const QString& coluna :
        {uR"({"diario_em_partes":{"n":2,"em":999},"etapa":"executando","pedido":"p","diario":[],"atualizada_em":1})"_s,
         uR"({"diario_em_partes":{"n":2,"em":5},"etapa":"executando","pedido":"p","diario":[],"atualizada_em":1})"_s,
         uR"({"diario_em_partes":{"n":-2,"em":5},"etapa":"executando"})"_s}) {
        SCOPED_TRACE(coluna.toStdString());
        apoio::aguardar(db().deleteAllConversations());
        gravar(conversa("c"), {comDiario(2)});
        apoio::aguardar(abrir().executar(u"UPDATE messages SET execucao_json = ? WHERE id = 'm'"_s,
                                         db_desktop::parametros(coluna)));
        const Message lida = lidaDoArquivo();
        EXPECT_EQ(lida.id, u"m"_s);
        EXPECT_THAT(idsDoDiario(lida.execucao), ::testing::IsEmpty());
    }
}

TEST_F(DiarioEmPartes, TheEntriesGoWithTheirMessageAndAWholeRowTakesTheirPlace) {
    gravar(conversa("c"), {comDiario(4)});
    apoio::aguardar(db().excluirMensagem(u"m"_s));
    EXPECT_EQ(entradasNaTabela(), 0) << "deleted with its message";

    gravar(conversa("c"), {comDiario(4)});
    apoio::aguardar(db().excluirConversa(u"c"_s));
    EXPECT_EQ(entradasNaTabela(), 0) << "deleted with its conversation";

    // Replaced by a row written whole with a shorter journal: that one is read, and the next
    // save in parts starts from it.
    gravar(conversa("c"), {comDiario(4)});
    Message curta = comDiario(2);
    apoio::aguardar(db().replaceMessages(u"c"_s, {curta}));
    EXPECT_EQ(idsDoDiario(lidaDoArquivo().execucao), chamadas({0, 1}));
    chamada(*curta.execucao, 7);
    apoio::aguardar(db().upsertMessage(curta));
    EXPECT_EQ(entradasNaTabela(), 3);
    EXPECT_EQ(idsDoDiario(lidaDoArquivo().execucao), chamadas({0, 1, 7}));

    // A save of the whole row (a reader process's) keeps the record whole in its column.
    Message sem = comDiario(1);
    sem.execucao.reset();
    apoio::aguardar(db().upsertMessage(sem));
    EXPECT_EQ(entradasNaTabela(), 0) << "a record without journal leaves no entries";
    apoio::aguardar(db().upsertMessageRow(comDiario(3).toRow()));
    EXPECT_EQ(idsDoDiario(lidaDoArquivo().execucao), chamadas({0, 1, 2}));
}

// The library's edits read a message, change a part and write the row back whole: the
// journal comes back with it.
TEST_F(DiarioEmPartes, ALibraryEditKeepsTheJournal) {
    Message m = comDiario(3);
    m.parts << ContentPart::image(u"image/png"_s, u"/img.png"_s);
    gravar(conversa("c"), {m});
    ItemDaBiblioteca item;
    item.mensagemId = u"m"_s;
    item.indice = 1;
    apoio::aguardar(db().atualizarStorageDaBiblioteca(item, std::nullopt, u"cloud"_s, u"nv-1"_s));
    const Message lida = lidaDoArquivo();
    EXPECT_EQ(idsDoDiario(lida.execucao), chamadas({0, 1, 2}));
    EXPECT_EQ(lida.parts[1].cloudId(), u"nv-1"_s);
}
