// The note vault's tools end to end on a real temporary vault: path cleaning, the search's
// scores, limits, tags and folding, listing, the approved and read-back writes, today's
// note from the vault's own settings, saving a conversation, and the blocked door.

#include "core/obsidian/cofre_obsidian.h"

#include "apoio/executor_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Runs the note vault's tools by name against a real temporary folder and checks both sides of
// each call: the label and output it answers, and the files left on disk. The fixture rebuilds the
// service for each test, links it to an empty vault, answers approval requests itself and holds
// the clock at 31 January 2025. Tests usually put notes straight on disk, run a tool and compare,
// so the service has to notice files it did not write. The tests of paths and text rules call the
// helper functions directly and need no vault.
class CofreObsidianTeste : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A second folder outside the vault, the target of the symbolic link that a write must not
    // follow.
    QTemporaryDir fora;
    QString raiz;
    // Texts of the approval requests in the order they were asked. An empty list proves that a
    // call ended before asking anyone.
    QStringList pedidos;
    // Read when a request is answered, not when the handler is installed, so a test can flip it
    // between two calls.
    bool aprovar = true;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        // The handler records what the person would have been shown and gives the current answer.
        // The check inside is an EXPECT because an ASSERT expands to a plain return, which a
        // coroutine cannot contain.
        apoio::pedidosDeTeste().autorizacao = [this](Zona, Capacidade c,
                                                     PedidoDeAutorizacao p) -> QCoro::Task<bool> {
            EXPECT_EQ(c, Capacidade::obsidian);
            pedidos << p.pedido;
            co_return aprovar;
        };
        // Dated note names come from this clock. The instant is built from local noon, so it turns
        // back into 31 January in the same local zone.
        relogio::RelogioManual::instalar(QDateTime(QDate(2025, 1, 31), QTime(12, 0)).toMSecsSinceEpoch());
        refazerParteDaRaiz<CofreObsidian>();
        raiz = dir.path();
        // Obsidian keeps a vault's own settings in this folder; the test of the link expects the
        // directory to be recognised as a vault with it present.
        QDir().mkpath(raiz + u"/.obsidian"_s);
        aguardar(servicos::cofreObsidian().definir(u"Meu cofre"_s, raiz));
    }
    void TearDown() override {
        // Clock, permissions and service are shared by the whole process, so each is put back
        // here; otherwise the next test would begin with this one's date or link.
        relogio::RelogioManual::desinstalar();
        apoio::reiniciarPermissoes();
        refazerParteDaRaiz<CofreObsidian>();
    }
    // Writes behind the service's back, with no approval and no path cleaning, creating missing
    // parent folders and replacing an existing note. A failed ASSERT leaves only this helper: the
    // calling test goes on.
    void nota(const QString& rel, const QString& texto) {
        const QString abs = raiz + u'/' + rel;
        QDir().mkpath(QFileInfo(abs).path());
        QFile f(abs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    // The marker for a file that cannot be opened keeps a missing note apart from an empty one,
    // which gives an empty string.
    QString conteudo(const QString& rel) {
        QFile f(raiz + u'/' + rel);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"(ausente)"_s;
    }
    // Takes the same entry point for every tool and waits for its coroutine to finish. A refusal
    // comes back as a result with ok false and a label, so callers check fields and do not catch.
    CofreObsidian::Resultado rodar(const QString& nome, Json args = Json::object()) {
        return aguardar(servicos::cofreObsidian().executar(Zona{}, nome, std::move(args)));
    }
    // The hit paths of a search output, in order.
    static QStringList achados(const QString& saida) {
        QStringList c;
        // A hit line is a bullet, a space and the path, so dropping two characters turns "• a.md"
        // into "a.md". Snippet lines are indented with spaces and are passed over.
        for (const QString& linha : saida.split(u'\n'))
            if (linha.startsWith(u"• "_s)) c << linha.mid(2);
        return c;
    }
};

TEST(CofreObsidianCaminhos, CleansRelativePathsAndRefusesTheRest) {
    // With the second argument true the path names a note, so ".md" is added unless an extension
    // in either case is there. "  ././a\b.MD " is trimmed, loses both leading "./", has its
    // backslash turned and keeps ".MD", giving "a/b.MD".
    const QList<std::pair<QString, QString>> aceitos = {
        {u"Projetos/Ideias"_s, u"Projetos/Ideias.md"_s},
        {u"./Projetos//Ideias.md"_s, u"Projetos/Ideias.md"_s},
        {u"  ././a\\b.MD "_s, u"a/b.MD"_s},
        {u"pasta/"_s, u"pasta.md"_s},
    };
    for (const auto& [dado, limpo] : aceitos) EXPECT_EQ(obsidian::caminhoSeguro(dado, true), limpo) << dado.toStdString();
    // Without that argument the path may be a folder: the trailing slash goes and no extension is
    // added.
    EXPECT_EQ(obsidian::caminhoSeguro(u"Diário/"_s), u"Diário"_s);
    // Dot segments are dropped only at the start, so "./Projetos" passes while "a/./b" is refused.
    // "a/../b" is refused too, although it would resolve inside the vault.
    for (const QString& recusado : {u"../x"_s, u"/etc/x"_s, u"C:/x"_s, u"a/./b"_s, u""_s, u"a/../b"_s})
        EXPECT_THROW(obsidian::caminhoSeguro(recusado, true), CaminhoForaDoCofre) << recusado.toStdString();
    try {
        // Caught by hand because the sentence itself is checked; reaching the next line means
        // nothing was thrown.
        obsidian::caminhoSeguro(u".obsidian/app.json"_s);
        ADD_FAILURE();
    } catch (const CaminhoForaDoCofre& e) {
        EXPECT_EQ(e.mensagem(), u"A pasta \".obsidian\" é do próprio Obsidian e fica fora do alcance."_s);
    }
}

TEST(CofreObsidianRegras, FormatsDatesNamesAppendsAndFrontmatter) {
    const QDateTime dia(QDate(2025, 1, 31), QTime(9, 0));
    // Text in brackets is copied without its brackets, so the D and M inside it are not read as
    // date parts. A bracket that never closes is kept as typed: "M/D MMM [sem fim" gives "1/31 jan
    // [sem fim". The day was a Friday, hence "sex" and "sexta".
    const QList<std::pair<QString, QString>> datas = {
        {u"YYYY/MM/YYYY-MM-DD"_s, u"2025/01/2025-01-31"_s},
        {u"[Semana] ddd"_s, u"Semana sex"_s},
        {u"D [de] MMMM [de] YY, dddd"_s, u"31 de janeiro de 25, sexta"_s},
        {u"M/D MMM [sem fim"_s, u"1/31 jan [sem fim"_s},
    };
    for (const auto& [formato, esperado] : datas) EXPECT_EQ(obsidian::formatarDataObsidian(dia, formato), esperado);
    // A second date covers the accented short name: 1 March 2025 was a Saturday. Qt takes midnight
    // when a valid date comes with a null time.
    EXPECT_EQ(obsidian::formatarDataObsidian(QDateTime(QDate(2025, 3, 1), QTime()), u"MMM ddd"_s), u"mar sáb"_s);

    // Five characters repeated 24 times make 120, well over the 80 a name may have, so cutting and
    // replacing are tested together. Each forbidden character becomes a space.
    const QString longo = QString(u"a:b/c"_s).repeated(24);
    const QString nome = obsidian::nomeDeArquivo(longo);
    EXPECT_LE(nome.size(), 80);
    EXPECT_TRUE(nome.startsWith(u"a b c"_s));
    EXPECT_FALSE(nome.contains(u':') || nome.contains(u'/'));
    // A title made only of characters a name cannot hold leaves nothing, and a fixed name takes
    // its place.
    EXPECT_EQ(obsidian::nomeDeArquivo(u" #[]^| "_s), u"Conversa"_s);

    // The old text loses its trailing white space and the new text is trimmed, so exactly one
    // blank line lies between them and one newline ends the note. With no old text there is no
    // leading blank line.
    EXPECT_EQ(obsidian::juntar(u"abc\n\n \n"_s, u"  def  "_s), u"abc\n\ndef\n"_s);
    EXPECT_EQ(obsidian::juntar(u""_s, u" def "_s), u"def\n"_s);

    // With neither tags nor fields no header is written, only the trimmed body and its newline.
    EXPECT_EQ(obsidian::comFrontmatter(u" corpo "_s, {}), u"corpo\n"_s);
    // A body that already opens with a header keeps it as it is; the tag "t" is not merged in,
    // which avoids a second header block.
    EXPECT_EQ(obsidian::comFrontmatter(u"\n---\nx: 1\n---\ncorpo"_s, {u"t"_s}), u"---\nx: 1\n---\ncorpo\n"_s);
    // Given fields come before the tag list, and a blank line separates the header from the body.
    EXPECT_EQ(obsidian::comFrontmatter(u"corpo"_s, {u"a"_s, u"b"_s}, {{u"fonte"_s, u"lumora"_s}}),
              u"---\nfonte: lumora\ntags:\n  - a\n  - b\n---\n\ncorpo\n"_s);

    EXPECT_EQ(obsidian::normalizar(u"ÁÇÑ reunião"_s), u"acn reuniao"_s);
    // Folding is the text's lower case with the accents taken off, one character for one,
    // whatever script the note is in.
    const QString de = u"áàâãäéèêëíìîïóòôõöúùûüçñ"_s, para = u"aaaaaeeeeiiiiooooouuuucn"_s;
    for (const QString& texto : {u"Reunião ÀS 10h: AÇÃO"_s, u"ΣΟΦΙΑ Ωμέγα"_s, u"ПРИВЕТ мир"_s, u"Straße ǅ Ǆ ÅØÆ"_s,
                                 u"İstanbul ve IĞDIR"_s, u"😀 Ótimo 𝐀"_s, u"会議 ＡＢＣ"_s, QString()}) {
        // The expected text is worked out the slow way, lower case first and table second. Letters
        // outside the table are only lowered: "ÅØÆ" stays "åøæ".
        QString esperado = texto.toLower();
        for (QChar& c : esperado)
            if (const qsizetype i = de.indexOf(c); i >= 0) c = para.at(i);
        EXPECT_EQ(obsidian::normalizar(texto), esperado) << texto.toStdString();
    }
    // The term sits between two runs of 200 characters, so the snippet has to be cut on both sides
    // and shows an ellipsis at each end.
    const QString longa = QString(200, u'x') + u" alvo "_s + QString(200, u'y');
    const QString trecho = obsidian::trechoEm(longa, {u"alvo"_s});
    EXPECT_TRUE(trecho.startsWith(u"…"_s) && trecho.endsWith(u"…"_s));
    EXPECT_TRUE(trecho.contains(u"alvo"_s));
    // When no term is found the snippet is the first 160 characters, with an ellipsis only where
    // text was left out.
    EXPECT_EQ(obsidian::trechoEm(QString(200, u'z'), {u"nada"_s}), QString(160, u'z') + u"…"_s);
}

TEST_F(CofreObsidianTeste, ReadsByCleanedPathsAndRefusesPathsThatLeave) {
    nota(u"Projetos/Ideias.md"_s, u"ideias"_s);
    // Both spellings must give the same label, which shows that the cleaned path is reported and
    // not the one typed.
    for (const QString& c : {u"Projetos/Ideias"_s, u"./Projetos//Ideias.md"_s}) {
        const auto r = rodar(u"obsidian_ler"_s, Json{{"caminho", json::utf8(c)}});
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.rotulo, u"Leu Projetos/Ideias.md"_s);
        EXPECT_EQ(r.saida, u"ideias"_s);
    }
    for (const char* c : {"../x", "/etc/x", "C:/x", "a/./b", ".obsidian/app.json"}) {
        const auto r = rodar(u"obsidian_ler"_s, Json{{"caminho", c}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.rotulo, u"Caminho recusado"_s) << c;
    }
    // "Fora/n" is a clean relative path by its text alone; only following the link on disk shows
    // that it leaves the vault. The empty folder checked afterwards proves that refusal came
    // before any write.
    QDir().mkpath(fora.path() + u"/segredo"_s);
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo"_s, raiz + u"/Fora"_s));
    const auto r = rodar(u"obsidian_criar"_s, Json{{"caminho", "Fora/n"}, {"conteudo", "x"}});
    EXPECT_EQ(r.rotulo, u"Caminho recusado"_s);
    EXPECT_EQ(r.saida, u"Caminho \"Fora/n.md\" aponta para fora do cofre."_s);
    EXPECT_TRUE(QDir(fora.path() + u"/segredo"_s).isEmpty());
    // Five characters over the limit, so the closing note must report exactly five cut. The limit
    // applies to the text, and the note is added after it.
    const auto grande = QString(CofreObsidian::kMaximoLido + 5, u'a');
    nota(u"grande.md"_s, grande);
    EXPECT_EQ(rodar(u"obsidian_ler"_s, Json{{"caminho", "grande"}}).saida,
              QString(CofreObsidian::kMaximoLido, u'a') + u"\n[… cortado: 5 caracteres]"_s);
}

TEST_F(CofreObsidianTeste, ScoresPathsAndCappedOccurrences) {
    nota(u"Projetos/alfa.md"_s, u"alfa alfa alfa"_s);         // 5 + 3 = 8
    nota(u"nove.md"_s, QString(u"alfa "_s).repeated(9));      // 9
    nota(u"sete.md"_s, QString(u"alfa "_s).repeated(7));      // 7
    nota(u"cinquenta.md"_s, QString(u"alfa "_s).repeated(50)); // capped at 20
    nota(u"alfa-21.md"_s, QString(u"alfa "_s).repeated(16));   // 5 + 16 = 21
    nota(u"outro.md"_s, u"beta"_s);
    // The capital in the query also checks that case is ignored. A term in the path is worth 5 and
    // each occurrence 1, up to 20. The expected order is therefore 21, 20, 9, 8, 7: without the
    // cap the note with fifty would lead, and without the path points "Projetos/alfa.md" would
    // come last with 3.
    const auto r = rodar(u"obsidian_buscar"_s, Json{{"consulta", "Alfa"}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.rotulo, u"Buscou \"Alfa\" no Obsidian"_s);
    EXPECT_EQ(achados(r.saida), (QStringList{u"alfa-21.md"_s, u"cinquenta.md"_s, u"nove.md"_s, u"Projetos/alfa.md"_s,
                                             u"sete.md"_s}));
    // The header counts the notes that matched, then those looked at: "outro.md" is among the 6
    // but not the 5.
    EXPECT_TRUE(r.saida.startsWith(u"5 nota(s) com \"Alfa\" (de 6); as 5 mais relevantes:\n\n• alfa-21.md\n  alfa"_s));

    // Both terms must be found, whatever the score of one alone.
    nota(u"dois.md"_s, QString(u"alfa "_s).repeated(30) + u"gama"_s);
    EXPECT_EQ(achados(rodar(u"obsidian_buscar"_s, Json{{"consulta", "alfa gama"}}).saida), QStringList{u"dois.md"_s});
    // The note added just above raises the number searched from 6 to 7.
    const auto nada = rodar(u"obsidian_buscar"_s, Json{{"consulta", "zeta"}});
    EXPECT_EQ(nada.saida, u"Nenhuma nota com \"zeta\" (procurei em 7 notas)."_s);
    // Terms of a single character are dropped, so "a b c" leaves nothing to search for and the
    // call fails instead of matching nearly every note.
    for (const char* vazia : {"a", " a b c ", ""}) {
        const auto v = rodar(u"obsidian_buscar"_s, Json{{"consulta", vazia}});
        EXPECT_FALSE(v.ok);
        EXPECT_EQ(v.rotulo, u"Busca vazia"_s);
        EXPECT_EQ(v.saida, u"Diga o que procurar."_s);
    }
}

TEST_F(CofreObsidianTeste, LimitsTheHitsBetweenOneAndThirty) {
    // More notes than the highest limit, so the cap of 30 is reached by the limit and not by
    // running out of notes.
    for (int i = 0; i < 35; ++i) nota(u"n"_s + QString::number(i) + u".md"_s, u"termo"_s);
    // Each limit is paired with the number of hits it must give: 0 is raised to 1, 99 lowered to
    // 30, and 3.9 cut to 3. The null stands for leaving the argument out, which gives the default
    // of 10.
    const QList<std::pair<Json, int>> casos = {{Json(0), 1}, {Json(99), 30}, {Json(), 10}, {Json(3.9), 3}};
    for (const auto& [limite, n] : casos) {
        Json args{{"consulta", "termo"}};
        if (!limite.is_null()) args["limite"] = limite;
        EXPECT_EQ(achados(rodar(u"obsidian_buscar"_s, args).saida).size(), n) << limite.dump();
    }
    // A limit of the wrong type comes back as a failed result; the exception does not reach the
    // caller.
    const auto ruim = rodar(u"obsidian_buscar"_s, Json{{"consulta", "termo"}, {"limite", "muitos"}});
    EXPECT_FALSE(ruim.ok);
    EXPECT_EQ(ruim.rotulo, u"Falhou"_s);
}

TEST_F(CofreObsidianTeste, FiltersByTagAndFolderAndFoldsAccents) {
    // A tag matches itself and its children: "#projeto/sub" counts, while "#projetos" merely
    // starts with the same letters and does not. The third note has its tag in the header and not
    // in the text.
    nota(u"a.md"_s, u"reuniao com #projeto/sub"_s);
    nota(u"b.md"_s, u"reuniao com #projetos"_s);
    nota(u"c.md"_s, u"---\ntags: [projeto]\n---\nREUNIÃO"_s);
    nota(u"d.md"_s, u"#projeto reunião"_s);
    nota(u"Arquivo/e.md"_s, u"reunião #projeto"_s);
    // Sorted because the hits here are compared as a set; order is the scoring test's concern.
    auto buscar = [&](Json args) {
        QStringList a = achados(rodar(u"obsidian_buscar"_s, std::move(args)).saida);
        a.sort();
        return a;
    };
    // The leading hash and the capital in the asked tag are ignored, just as accents are in the
    // query.
    EXPECT_EQ(buscar(Json{{"consulta", "Reunião"}, {"tag", "#Projeto"}}),
              (QStringList{u"Arquivo/e.md"_s, u"a.md"_s, u"c.md"_s, u"d.md"_s}));
    EXPECT_EQ(buscar(Json{{"consulta", "reuniao"}, {"pasta", "Arquivo"}}), QStringList{u"Arquivo/e.md"_s});
    EXPECT_EQ(buscar(Json{{"consulta", "REUNIAO"}}).size(), 5);
}

TEST_F(CofreObsidianTeste, TheTextCacheFollowsChangesAndForgetsDeletedNotes) {
    nota(u"a.md"_s, u"velho"_s);
    nota(u"b.md"_s, u"velho"_s);
    EXPECT_EQ(achados(rodar(u"obsidian_buscar"_s, Json{{"consulta", "velho"}}).saida).size(), 2);
    // One search is enough to put both notes in the cache, which is the starting point for the
    // deletion below.
    EXPECT_EQ(servicos::cofreObsidian().notasNoCacheParaTeste(), 2);
    QFile::remove(raiz + u"/b.md"_s);
    nota(u"a.md"_s, u"novo"_s);
    // File times can be too coarse to tell two quick writes apart. Moving the time a minute ahead
    // makes the change visible by time as well as by size.
    QFile f(raiz + u"/a.md"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(achados(rodar(u"obsidian_buscar"_s, Json{{"consulta", "novo"}}).saida), QStringList{u"a.md"_s});
    EXPECT_EQ(servicos::cofreObsidian().notasNoCacheParaTeste(), 1) << "a deleted note leaves the cache";
}

// Measures of the interface thread run alone (their suite's name ends in "SemTravar"): other
// suites' processes would take its processor and memory.
class CofreObsidianSemTravar : public CofreObsidianTeste {};

TEST_F(CofreObsidianSemTravar, SearchingFourThousandNotesNeverHoldsTheInterfaceThread) {
    // 4,000 notes of about 3 KB in 40 folders, accented text to fold; four hold the term.
    const QString paragrafo = QString(u"Reunião de planejamento com decisões e ações pendentes. "_s).repeated(54);
    // The loop fills the vault to the number of notes a search examines. Numbers that leave 7 when
    // divided by 1000 hold the rare term: 7, 1007, 2007 and 3007. Since 1000 is a multiple of 40,
    // all four fall in "pasta7".
    for (int i = 0; i < CofreObsidian::kMaximoExaminadas; ++i)
        nota(u"pasta"_s + QString::number(i % 40) + u"/nota"_s + QString::number(i) + u".md"_s,
             paragrafo + (i % 1000 == 7 ? u" agulha"_s : QString()));
    // The first pass has to read the files and the second finds their text cached; both must stay
    // within the same limit.
    for (const char* vez : {"fria", "do cache"}) {
        SCOPED_TRACE(vez);
        // Created after the notes are written and anew for each pass, so neither the setup nor the
        // first search counts in the second figure.
        apoio::VigiaDaInterface vigia;
        const auto r = rodar(u"obsidian_buscar"_s, Json{{"consulta", "agulha planejamento"}});
        // The figure, in the test report (--gtest_output=xml).
        RecordProperty("maior_retencao_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo().toStdString();
        QStringList a = achados(r.saida);
        a.sort();
        EXPECT_EQ(a, (QStringList{u"pasta7/nota1007.md"_s, u"pasta7/nota2007.md"_s, u"pasta7/nota3007.md"_s,
                                  u"pasta7/nota7.md"_s}));
        EXPECT_TRUE(r.saida.startsWith(u"4 nota(s) com \"agulha planejamento\" (de 4000)"_s)) << r.saida.toStdString();
    }
}

TEST_F(CofreObsidianTeste, ListsFoldersThenNotes) {
    nota(u"z.md"_s, u""_s);
    nota(u"a.md"_s, u""_s);
    nota(u"Pasta/x.md"_s, u""_s);
    nota(u"Pasta/Sub/y.md"_s, u""_s);
    nota(u"B/w.md"_s, u""_s);
    auto r = rodar(u"obsidian_listar"_s);
    EXPECT_EQ(r.rotulo, u"Listou o cofre"_s);
    // The total includes notes in subfolders, while the lines show only one level: folders first
    // with a slash, then notes. The vault's own settings folder is not shown.
    EXPECT_EQ(r.saida, u"Cofre: 5 nota(s) no total.\nB/\nPasta/\na.md\nz.md"_s);
    r = rodar(u"obsidian_listar"_s, Json{{"pasta", "Pasta/"}});
    EXPECT_EQ(r.saida, u"Pasta: 2 nota(s) no total.\nSub/\nx.md"_s);
    // An unknown folder is an answer and not a failure, so ok stays true.
    r = rodar(u"obsidian_listar"_s, Json{{"pasta", "Nada"}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.saida, u"Pasta vazia ou inexistente: \"Nada\"."_s);
}

TEST_F(CofreObsidianTeste, CreatesOnlyNewNotesAfterApprovalAndReadsThemBack) {
    nota(u"Existe.md"_s, u"original"_s);
    // The existing note is found after ".md" is added to the name, and before anyone is asked.
    auto r = rodar(u"obsidian_criar"_s, Json{{"caminho", "Existe"}, {"conteudo", "outro"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.rotulo, u"Já existe: Existe.md"_s);
    EXPECT_EQ(conteudo(u"Existe.md"_s), u"original"_s);
    EXPECT_TRUE(pedidos.isEmpty()) << "nothing is asked for a write that cannot happen";

    aprovar = false;
    r = rodar(u"obsidian_criar"_s, Json{{"caminho", "Nova"}, {"conteudo", "texto"}});
    EXPECT_EQ(r.rotulo, u"Recusado no Obsidian"_s);
    EXPECT_EQ(r.saida, u"A pessoa não aprovou a gravação no Obsidian. Nada foi gravado."_s);
    EXPECT_EQ(conteudo(u"Nova.md"_s), u"(ausente)"_s);

    aprovar = true;
    // Cleared so that the count below covers only the approved call, without the refused one.
    pedidos.clear();
    const QString longo = QString(u"linha\n"_s).repeated(200);
    // The hash is taken off the first tag and the blank one is dropped, so the header lists only
    // "ideia".
    r = rodar(u"obsidian_criar"_s, Json{{"caminho", "Nova"}, {"conteudo", json::utf8(longo)}, {"tags", {"#ideia", " "}}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.rotulo, u"Criou Nova.md"_s);
    EXPECT_EQ(r.saida, u"Gravado e conferido em \"Nova.md\"."_s);
    // The body's last newline is trimmed and one put back. The same string is compared with the
    // file and with the request, which ties what was approved to what was written.
    const QString escrito = u"---\ntags:\n  - ideia\n---\n\n"_s + longo.trimmed() + u'\n';
    EXPECT_EQ(conteudo(u"Nova.md"_s), escrito);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first(), u"Criar a nota \"Nova.md\" no Obsidian:\n"_s + escrito)
        << "the person sees the whole text that will be written";
}

TEST_F(CofreObsidianTeste, AppendsOnlyToExistingNotes) {
    // Appending never creates a note: a mistyped name gets an answer and leaves no file.
    auto r = rodar(u"obsidian_anexar"_s, Json{{"caminho", "Falta"}, {"texto", "x"}});
    EXPECT_EQ(r.rotulo, u"Não existe: Falta.md"_s);
    EXPECT_EQ(conteudo(u"Falta.md"_s), u"(ausente)"_s);
    nota(u"Diario.md"_s, u"abc\n\n\n"_s);
    r = rodar(u"obsidian_anexar"_s, Json{{"caminho", "Diario.md"}, {"texto", "  def  "}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.rotulo, u"Acrescentou em Diario.md"_s);
    EXPECT_EQ(conteudo(u"Diario.md"_s), u"abc\n\ndef\n"_s);
}

TEST_F(CofreObsidianTeste, TodaysNoteFollowsTheVaultsSettings) {
    // Without a text the tool only reads, so a missing note is reported and not created. With no
    // settings file the name is the plain date at the vault's root.
    auto r = rodar(u"obsidian_nota_do_dia"_s);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.saida, u"A nota de hoje (\"2025-01-31.md\") ainda não existe."_s);
    EXPECT_EQ(conteudo(u"2025-01-31.md"_s), u"(ausente)"_s);

    // The folder's outer spaces are trimmed, and the slashes in the format become real folders
    // below it: "Diário", then "2025", then "01".
    nota(u".obsidian/daily-notes.json"_s, uR"({"folder":" Diário ","format":"YYYY/MM/YYYY-MM-DD"})"_s);
    // Unlike a plain append, this tool creates the note when it is missing, along with its
    // folders.
    r = rodar(u"obsidian_nota_do_dia"_s, Json{{"texto", " primeira "}});
    EXPECT_TRUE(r.ok) << r.saida.toStdString();
    EXPECT_EQ(r.rotulo, u"Anotou na nota de hoje"_s);
    EXPECT_EQ(conteudo(u"Diário/2025/01/2025-01-31.md"_s), u"primeira\n"_s);
    r = rodar(u"obsidian_nota_do_dia"_s, Json{{"texto", "segunda"}});
    EXPECT_EQ(conteudo(u"Diário/2025/01/2025-01-31.md"_s), u"primeira\n\nsegunda\n"_s);
    // For an append the person is shown only the text being added, not the whole note.
    EXPECT_EQ(pedidos.last(), u"Acrescentar na nota de hoje \"Diário/2025/01/2025-01-31.md\":\nsegunda"_s);

    // Settings that cannot be parsed fall back to the defaults instead of failing, so the name
    // returns to the plain date. They are read again on each call, since the file changed between
    // two calls here.
    nota(u".obsidian/daily-notes.json"_s, u"não é json"_s);
    r = rodar(u"obsidian_nota_do_dia"_s);
    EXPECT_EQ(r.saida, u"A nota de hoje (\"2025-01-31.md\") ainda não existe."_s);
}

// The tool executor hands every "obsidian_" call to the vault itself, with no wiring of the
// window process: a read, a refused path and an unlinked vault answer as the vault does.
TEST_F(CofreObsidianTeste, TheToolExecutorAnswersVaultToolsThroughTheVault) {
    // The executor is shared between tests, so it is reset here and again at the end.
    apoio::reiniciarExecutorDeTeste();
    nota(u"Projetos/Ideias.md"_s, u"ideias"_s);
    const auto executar = [](const char* nome, Json args) {
        return aguardar(
            apoio::executorDeTeste().executar(Zona{}, QString::fromUtf8(nome), std::move(args), u"c1"_s));
    };
    Acao a = executar("obsidian_ler", Json{{"caminho", "Projetos/Ideias"}});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.nome, u"obsidian_ler"_s);
    EXPECT_EQ(a.rotulo, u"Leu Projetos/Ideias.md"_s);
    EXPECT_EQ(a.saida, u"ideias"_s);
    EXPECT_TRUE(a.detalhe.contains(u"Projetos/Ideias"_s));

    a = executar("obsidian_ler", Json{{"caminho", "../x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Caminho recusado"_s);

    // A rebuilt service has no link until it is told to load the stored one, which is enough to
    // make it unlinked here.
    refazerParteDaRaiz<CofreObsidian>();
    a = executar("obsidian_buscar", Json{{"consulta", "ideias"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Obsidian não conectado"_s);
    apoio::reiniciarExecutorDeTeste();
}

TEST_F(CofreObsidianTeste, SavesConversationsUnderFreeDatedNames) {
    // The same arguments are used twice, so the second save must meet a name already taken.
    const Json args{{"titulo", "Título"}, {"conteudo", "Resumo."}, {"tags", {"reuniao"}}};
    auto r = rodar(u"obsidian_salvar_conversa"_s, args);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.saida, u"Gravado e conferido em \"Lumora/2025-01-31 Título.md\"."_s);
    // The origin and the date come as fields, the fixed tag goes before the given ones, and the
    // title is repeated as a heading.
    EXPECT_EQ(conteudo(u"Lumora/2025-01-31 Título.md"_s),
              u"---\nfonte: lumora\ndata: 2025-01-31\ntags:\n  - lumora\n  - reuniao\n---\n\n# Título\n\nResumo.\n"_s);
    r = rodar(u"obsidian_salvar_conversa"_s, args);
    // A taken name gets a number before the extension, so the first note is neither overwritten
    // nor extended.
    EXPECT_EQ(r.rotulo, u"Salvou Lumora/2025-01-31 Título (2).md"_s);
    EXPECT_NE(conteudo(u"Lumora/2025-01-31 Título (2).md"_s), u"(ausente)"_s);
}

TEST_F(CofreObsidianTeste, ABlockedDoorOffersNothingAndAnswersEveryCall) {
    EXPECT_EQ(servicos::cofreObsidian().especs(Zona{}).size(), 7);
    const auto especs = servicos::cofreObsidian().especs(Zona{});
    EXPECT_EQ(especs.first().nome, u"obsidian_buscar"_s);
    EXPECT_EQ(especs.first().parametros.json()["required"], Json::array({"consulta"}));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::obsidian, Permissao::negar));
    // Denying withdraws the tools from the list, yet a call made anyway still gets a sentence. The
    // note "x" does not exist, so the label also shows that the permission is checked before the
    // file is looked for.
    EXPECT_TRUE(servicos::cofreObsidian().especs(Zona{}).isEmpty());
    const auto r = rodar(u"obsidian_ler"_s, Json{{"caminho", "x"}});
    EXPECT_EQ(r.rotulo, u"Obsidian bloqueado"_s);
    EXPECT_EQ(r.saida, u"O acesso ao Obsidian está bloqueado nas permissões."_s);
}

TEST_F(CofreObsidianTeste, TheLinkIsKeptInThePreferenceAndTested) {
    nota(u"a.md"_s, u""_s);
    const auto t = aguardar(servicos::cofreObsidian().testar());
    EXPECT_EQ(t.notas, 1);
    EXPECT_TRUE(t.pareceCofre);
    // Rebuilding drops what is held in memory, so the name and folder read next can only come from
    // the stored preference.
    refazerParteDaRaiz<CofreObsidian>();
    servicos::cofreObsidian().carregar();
    EXPECT_EQ(servicos::cofreObsidian().nome(), u"Meu cofre"_s);
    EXPECT_EQ(servicos::cofreObsidian().raiz(), raiz);
    aguardar(servicos::cofreObsidian().desconectar());
    // Loading again after disconnecting shows that the stored preference was cleared too, not just
    // the link in memory.
    servicos::cofreObsidian().carregar();
    EXPECT_FALSE(servicos::cofreObsidian().configurado());
    EXPECT_TRUE(servicos::cofreObsidian().especs(Zona{}).isEmpty());
    EXPECT_EQ(rodar(u"obsidian_ler"_s).rotulo, u"Obsidian não conectado"_s);
    // Running a tool turns a missing link into a labelled result, but testing the link throws, so
    // this caller has to catch.
    try {
        aguardar(servicos::cofreObsidian().testar());
        ADD_FAILURE();
    } catch (const ErroDoCofre& e) {
        EXPECT_EQ(e.mensagem(), u"Nenhum cofre escolhido."_s);
    }
    EXPECT_TRUE(CofreObsidian::escreve(u"obsidian_criar"_s));
    EXPECT_FALSE(CofreObsidian::escreve(u"obsidian_buscar"_s));
    // An unknown name with the vault's prefix counts as a write, so a tool missing from the known
    // ones gets the stricter treatment.
    EXPECT_TRUE(CofreObsidian::escreve(u"obsidian_outra"_s));
}

} // namespace
