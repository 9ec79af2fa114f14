// The project memory files in real temporary folders: the first proposal and its diff, the
// block kept among the person's text, the guards (hand edits, markers, links, size), carriage
// returns, missing final newlines and byte-order marks in the diff and on disk, the journal's
// records once per session and day, facts cut and cleaned, portable summaries and the
// context a turn receives.

#include "core/memoria_projeto/memoria_projeto.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/formas_de_segredo.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/portas_do_processo.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "llm/resumo_continuidade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString sha(const QString& t) {
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The text of the failure a task ends with; "" when it does not fail.
template <typename T> QString erroDe(QCoro::Task<T>&& tarefa) {
    try {
        aguardar(std::move(tarefa));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromStdString(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

const QString kResumoValido = u"<!-- lumora:continuidade:v1 -->\n\n## Objetivo\n- Migrar o banco\n\n## Trabalho "
                              u"realizado\n- Criou a tabela\n\n## Decisões\n\n## Pendências\n- Rodar os testes\n\n"
                              u"## Arquivos-chave\n- app/db.cpp"_s;

class MemoriaDoProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::refazerIdioma();
        apoio::reiniciarPermissoes();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(_pasta.isValid());
        raiz = QFileInfo(_pasta.path()).canonicalFilePath() + u"/proj"_s;
        QDir().mkpath(raiz);
        projeto.nome = u"proj"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override { apoio::reiniciarPermissoes(); }

    MemoriaProjeto memoria(const QString& conta = u"ana"_s) {
        return MemoriaProjeto(apoio::projetosDoProcesso(), conta, projeto, nullptr,
                              [this](const Zona&) { return valida; });
    }
    // Runs a write as the session does: inside an authorised write of the root.
    template <typename F> void naEscrita(F f) {
        std::function<QCoro::Task<>(Zona)> corpo = [f](Zona z) -> QCoro::Task<> { co_await f(z); };
        std::function<void()> nada = [] {};
        aguardar(servicos::permissoes().rodarComEscritaAutorizada<void>(Zona{}, raiz, corpo,
                                                                        projeto.identidadeNoCatalogo(), nada));
    }
    template <typename F> QString erroNaEscrita(F f) {
        try {
            naEscrita(f);
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const json::ErroDeFormato& e) {
            return QString::fromStdString(e.what()).remove(u"FormatException: "_s);
        }
        return {};
    }
    QString arquivo(const QString& rel) const { return raiz + u'/' + rel; }
    QString diarioDeHoje() const {
        return arquivo(u".lumora/historico/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".md"_s);
    }

    QString raiz;
    Projeto projeto;
    bool valida = true;

private:
    QTemporaryDir _pasta;
};

TEST_F(MemoriaDoProjeto, TheFirstProposalCreatesTheFileTheBlockAndThePointersWithBackupsOnLaterWrites) {
    MemoriaProjeto m = memoria();
    const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"  Usa CMake.  "_s));
    EXPECT_TRUE(p.diff.startsWith(u"--- /dev/null\n+++ b/AGENTS.md\n@@ -0,0 +1,"_s)) << p.diff.toStdString();
    const QRegularExpression forma(
        u"^# Memória do projeto\\n\\n<!-- lumora:memoria:inicio -->\\n<!-- lumora:atualizado:"
        u"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3} -->\\n"_s);
    EXPECT_TRUE(forma.match(p.texto).hasMatch()) << p.texto.toStdString();
    const QString data = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString corpo = u"## Visão do projeto\nNão registrado.\n\n## Como rodar, testar e publicar\nNão registrado.\n\n"
                          u"## Convenções\nNão registrado.\n\n## Decisões ("_s +
                          data +
                          u")\nNão registrado.\n\n## Armadilhas conhecidas\nNão registrado.\n\n"
                          u"## Estado atual e próximos passos\nNão registrado.\n\nUsa CMake.\n"
                          u"<!-- lumora:memoria:fim -->\n"_s;
    EXPECT_TRUE(p.texto.endsWith(corpo)) << p.texto.toStdString();
    EXPECT_EQ(p.hashAnterior, MemoriaProjeto::hashDoTexto(std::nullopt));
    EXPECT_EQ(p.hashAnterior, sha(u"ausente"_s));
    EXPECT_NE(MemoriaProjeto::hashDoTexto(QString()), p.hashAnterior);
    EXPECT_EQ(p.conta, u"ana"_s);
    EXPECT_EQ(p.projeto, projeto.identidadeNoCatalogo());
    // A proposal writes nothing.
    EXPECT_FALSE(QFile::exists(arquivo(u"AGENTS.md"_s)));

    // The person's own CLAUDE.md stays as it is; the missing GEMINI.md gets the pointer.
    escrever(arquivo(u"CLAUDE.md"_s), "minhas regras\n");
    naEscrita([&](Zona z) { return m.aplicar(z, p); });
    EXPECT_EQ(lerArquivo(arquivo(u"AGENTS.md"_s)), p.texto.toUtf8());
    EXPECT_EQ(lerArquivo(arquivo(u"CLAUDE.md"_s)), "minhas regras\n");
    EXPECT_EQ(lerArquivo(arquivo(u"GEMINI.md"_s)), "@AGENTS.md\n");
    // Nothing was there before: no backup.
    EXPECT_FALSE(QDir(arquivo(u".lumora/backups"_s)).exists());

    // The second proposal keeps the body without its stamp, adds the entry and one fresh stamp;
    // its apply backs the earlier content up first.
    const PropostaMemoriaProjeto segunda = aguardar(m.proporAtualizacao(Zona{}, u"Testes com ctest."_s));
    EXPECT_EQ(segunda.texto.count(u"<!-- lumora:atualizado:"_s), 1);
    EXPECT_TRUE(segunda.texto.contains(u"Usa CMake.\n\nTestes com ctest.\n<!-- lumora:memoria:fim -->"_s));
    EXPECT_TRUE(segunda.diff.startsWith(u"--- a/AGENTS.md\n+++ b/AGENTS.md\n"_s));
    naEscrita([&](Zona z) { return m.aplicar(z, segunda); });
    const QString backup = arquivo(MemoriaProjeto::caminhoDoBackupParaTeste(u"AGENTS.md"_s, p.texto));
    EXPECT_EQ(QFileInfo(backup).fileName(),
              u"memoria-"_s + sha(u"AGENTS.md"_s + QChar(0) + p.texto) + u".md"_s);
    EXPECT_EQ(lerArquivo(backup), p.texto.toUtf8());
    EXPECT_EQ(lerArquivo(arquivo(u"AGENTS.md"_s)), segunda.texto.toUtf8());

    // An empty entry refreshes only the stamp.
    const PropostaMemoriaProjeto terceira = aguardar(m.proporAtualizacao(Zona{}, u"  "_s));
    static const QRegularExpression carimbo(u"<!-- lumora:atualizado:[^>]* -->"_s);
    EXPECT_EQ(QString(terceira.texto).remove(carimbo), QString(segunda.texto).remove(carimbo));
}

TEST_F(MemoriaDoProjeto, ThePersonsTextAroundTheBlockStaysByteForByte) {
    struct Caso {
        const char* nome;
        QString antes;
        QString inicioEsperado;
    };
    const Caso casos[] = {
        {"ends with a newline", u"# Regras\n\nNada de tabs.\n"_s, u"# Regras\n\nNada de tabs.\n\n<!-- lumora:memoria:inicio -->"_s},
        {"no final newline", u"# Regras"_s, u"# Regras\n\n<!-- lumora:memoria:inicio -->"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escrever(arquivo(u"AGENTS.md"_s), c.antes.toUtf8());
        MemoriaProjeto m = memoria();
        const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"x"_s));
        EXPECT_TRUE(p.texto.startsWith(c.inicioEsperado)) << p.texto.toStdString();
        EXPECT_TRUE(p.texto.endsWith(u"x\n<!-- lumora:memoria:fim -->\n"_s));
    }
    // With a block in the middle, the text before and after it is kept exactly.
    const QString antes = u"Topo\r\n"_s;
    const QString depois = u"\r\nRodapé sem quebra"_s;
    escrever(arquivo(u"AGENTS.md"_s), (antes + u"<!-- lumora:memoria:inicio -->\nvelho\n<!-- lumora:memoria:fim -->"_s +
                                       depois)
                                          .toUtf8());
    MemoriaProjeto m = memoria();
    const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"novo"_s));
    EXPECT_TRUE(p.texto.startsWith(antes + u"<!-- lumora:memoria:inicio -->\n"_s));
    EXPECT_TRUE(p.texto.endsWith(u"velho\n\nnovo\n<!-- lumora:memoria:fim -->"_s + depois));
}

TEST_F(MemoriaDoProjeto, GuardsRefuseAndWriteNothing) {
    MemoriaProjeto m = memoria();
    // A hand edit after the proposal.
    escrever(arquivo(u"AGENTS.md"_s), "meu texto\n");
    const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"entrada"_s));
    escrever(arquivo(u"AGENTS.md"_s), "meu texto editado\n");
    EXPECT_EQ(erroNaEscrita([&](Zona z) { return m.aplicar(z, p); }), u"A memória mudou. Revise uma nova proposta."_s);
    EXPECT_EQ(lerArquivo(arquivo(u"AGENTS.md"_s)), "meu texto editado\n");
    EXPECT_FALSE(QFile::exists(arquivo(u"CLAUDE.md"_s)));
    EXPECT_FALSE(QDir(arquivo(u".lumora"_s)).exists());

    // Markers missing, reversed or duplicated.
    const QString i = u"<!-- lumora:memoria:inicio -->"_s, f = u"<!-- lumora:memoria:fim -->"_s;
    const QStringList ruins{i + u"\nsó início\n"_s, u"só fim\n"_s + f, f + u'\n' + i, i + i + u'\n' + f,
                            i + u'\n' + f + u'\n' + f};
    for (const QString& texto : ruins) {
        SCOPED_TRACE(texto.toStdString());
        escrever(arquivo(u"AGENTS.md"_s), texto.toUtf8());
        EXPECT_EQ(erroDe(m.proporAtualizacao(Zona{}, u"x"_s)),
                  u"Delimitadores da memória estão incompletos ou duplicados."_s);
    }
    EXPECT_EQ(erroDe(m.proporAtualizacao(Zona{}, u"tenta " + f)), u"Não inclua os delimitadores na proposta."_s);

    // Over the size limit: a file in place and a proposed text.
    escrever(arquivo(u"AGENTS.md"_s), QByteArray(1'048'577, 'a'));
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"Documento de memória excede o limite."_s);
    escrever(arquivo(u"AGENTS.md"_s), QByteArray(1'048'500, 'a'));
    EXPECT_EQ(erroDe(m.proporAtualizacao(Zona{}, QString(200, u'b'))), u"Documento de memória excede o limite."_s);
    QFile::remove(arquivo(u"AGENTS.md"_s));

    // A proposal made for another account.
    MemoriaProjeto outra = memoria(u"bia"_s);
    const PropostaMemoriaProjeto deOutra = aguardar(outra.proporAtualizacao(Zona{}, u"x"_s));
    EXPECT_EQ(erroNaEscrita([&](Zona z) { return m.aplicar(z, deOutra); }),
              u"A proposta pertence a outro projeto ou conta."_s);
    // A write with no account at all.
    MemoriaProjeto semConta = memoria(u""_s);
    EXPECT_EQ(erroNaEscrita([&](Zona z) { return semConta.aplicar(z, deOutra); }),
              u"A escrita exige uma conta e sua validação."_s);
    // A session that stopped being valid stops every operation for good.
    valida = false;
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"A conta desta operação mudou."_s);
    valida = true;
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"A conta desta operação mudou."_s);
    EXPECT_FALSE(QFile::exists(arquivo(u"AGENTS.md"_s)));
}

TEST_F(MemoriaDoProjeto, SymbolicLinksOnTheWayAreRefused) {
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    escrever(fora.path() + u"/AGENTS.md"_s, "de fora\n");
    // A linked ".lumora": the journal would land outside the project.
    ASSERT_TRUE(QFile::link(fora.path(), arquivo(u".lumora"_s)));
    MemoriaProjeto m = memoria();
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"Memória não pode atravessar links simbólicos."_s);
    EXPECT_EQ(erroNaEscrita([&](Zona z) {
                  return m.registrarSessao(z, {}, {u"feito"_s}, u"s1"_s, u"obj"_s, {}, {});
              }),
              u"Memória não pode atravessar links simbólicos."_s);
    EXPECT_TRUE(QDir(fora.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) == QStringList{u"AGENTS.md"_s});
    QFile::remove(arquivo(u".lumora"_s));
    // A linked AGENTS.md (the link itself, to a file outside).
    ASSERT_TRUE(QFile::link(fora.path() + u"/AGENTS.md"_s, arquivo(u"AGENTS.md"_s)));
    EXPECT_EQ(erroDe(m.proporAtualizacao(Zona{}, u"x"_s)), u"Memória não pode atravessar links simbólicos."_s);
    QFile::remove(arquivo(u"AGENTS.md"_s));
    // A missing ".lumora" is no error: no journals, and the first record creates the folders.
    const EstadoMemoriaProjeto vazio = aguardar(m.carregar(Zona{}));
    EXPECT_FALSE(vazio.texto);
    EXPECT_TRUE(vazio.diarios.isEmpty());
    EXPECT_FALSE(vazio.atualizadaEm);
    // A journal file that is a link is refused too.
    naEscrita([&](Zona z) { return m.registrarSessao(z, {}, {u"feito"_s}, u"s1"_s, u"obj"_s, {}, {}); });
    QFile::link(fora.path() + u"/AGENTS.md"_s, arquivo(u".lumora/historico/2001-01-01.md"_s));
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"Memória não pode atravessar links simbólicos."_s);
}

TEST_F(MemoriaDoProjeto, TheDiffKeepsCarriageReturnsMissingNewlinesAndTheMarkSurvives) {
    // CRLF: the carriage returns stay at the end of the diff lines.
    const QString crlf = u"# Regras\r\nUse tabs.\r\n"_s;
    const QString diffCrlf = PropostaMemoriaProjeto::diffParaTeste(crlf, crlf + u"Mais uma.\r\n"_s);
    EXPECT_TRUE(diffCrlf.contains(u" Use tabs.\r\n"_s)) << diffCrlf.toStdString();
    EXPECT_TRUE(diffCrlf.contains(u"+Mais uma.\r\n"_s));
    // No final newline on either side.
    const QString diffFim = PropostaMemoriaProjeto::diffParaTeste(u"a\nb"_s, u"a\nc"_s);
    EXPECT_EQ(diffFim, u"--- a/AGENTS.md\n+++ b/AGENTS.md\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
                       u"\\ No newline at end of file\n"_s);
    // The same text: no diff; a text holding the placeholder itself still diffs faithfully.
    EXPECT_EQ(PropostaMemoriaProjeto::diffParaTeste(u"x\n"_s, u"x\n"_s), QString());
    const QString comMarca = QChar(0) + u"lumora_cr_linha"_s + QChar(0) + u"\n"_s;
    EXPECT_TRUE(PropostaMemoriaProjeto::diffParaTeste(comMarca, comMarca + u"y\r\n"_s).contains(u"+y\r\n"_s));

    // On disk: a BOM and CRLF file keeps both after an update.
    QByteArray bytes("\xEF\xBB\xBF# T\xC3\xADtulo\r\nregra\r\n");
    escrever(arquivo(u"AGENTS.md"_s), bytes);
    MemoriaProjeto m = memoria();
    const PropostaMemoriaProjeto p = aguardar(m.proporAtualizacao(Zona{}, u"nova"_s));
    naEscrita([&](Zona z) { return m.aplicar(z, p); });
    const QByteArray depois = lerArquivo(arquivo(u"AGENTS.md"_s));
    EXPECT_TRUE(depois.startsWith(bytes)) << depois.toStdString();
    // Malformed UTF-8 is refused rather than rewritten.
    escrever(arquivo(u"AGENTS.md"_s), QByteArray("ok \xFF\xFE ruim\n"));
    EXPECT_EQ(erroDe(m.carregar(Zona{})), u"A memória não está em UTF-8 válido."_s);
}

TEST_F(MemoriaDoProjeto, TheJournalHoldsOneRecordPerSessionAndDay) {
    MemoriaProjeto m = memoria();
    auto registrar = [&](const QString& sessao) {
        naEscrita([&](Zona z) {
            return m.registrarSessao(z, {u"src/a.cpp"_s}, {u"Etapa concluída: 2 ações confirmadas"_s}, sessao,
                                     u"Corrigir o login"_s, {}, {u"ctest passou"_s});
        });
    };
    registrar(u"msg-1"_s);
    registrar(u"msg-1"_s);
    const QString texto = QString::fromUtf8(lerArquivo(diarioDeHoje()));
    const QString marca = u"<!-- lumora:sessao:"_s + sha(u"ana"_s + QChar(0) + u"msg-1"_s) + u" -->"_s;
    EXPECT_EQ(texto.count(marca), 1);
    EXPECT_TRUE(texto.startsWith(u"# "_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u"\n\n"_s + marca +
                                 u"\n<!-- lumora:registrado:"_s));
    EXPECT_TRUE(texto.contains(u" -->\n## Objetivo: Corrigir o login\n**Feito:** Etapa concluída: 2 ações confirmadas\n"
                               u"**Arquivos:** src/a.cpp\n**Testes e resultado:** ctest passou\n"
                               u"**Decisões:** Não registrado.\n**Pendências:** Não registrado.\n"
                               u"<!-- /lumora:sessao -->\n"_s))
        << texto.toStdString();
    // A second session appends after one empty line, backing the earlier journal up.
    registrar(u"msg-2"_s);
    const QString dois = QString::fromUtf8(lerArquivo(diarioDeHoje()));
    EXPECT_TRUE(dois.startsWith(texto + u"\n<!-- lumora:sessao:"_s));
    EXPECT_EQ(QDir(arquivo(u".lumora/backups"_s)).entryList(QDir::Files).size(), 1);

    // The journal's records are found again; the newest time is the last update.
    const EstadoMemoriaProjeto e = aguardar(m.carregar(Zona{}));
    ASSERT_EQ(e.diarios.size(), 1);
    EXPECT_EQ(e.diarios.first().caminho, u".lumora/historico/"_s + QFileInfo(diarioDeHoje()).fileName());
    ASSERT_TRUE(e.atualizadaEm);
    EXPECT_LE(qAbs(e.atualizadaEm->secsTo(QDateTime::currentDateTime())), 60);

    // Session identifiers: empty or above 300 characters are refused.
    for (const QString& s : QStringList{u"  "_s, QString(301, u'x')})
        EXPECT_EQ(erroNaEscrita([&](Zona z) { return m.registrarSessao(z, {}, {}, s, u"o"_s, {}, {}); }),
                  u"Identificador da sessão inválido."_s);
}

TEST_F(MemoriaDoProjeto, OnlyFilesNamedLikeDaysAreJournalsNewestFirstAtMostSeven) {
    for (int d = 1; d <= 9; ++d)
        escrever(arquivo(u".lumora/historico/2024-03-0%1.md"_s.arg(d)), "# dia\n");
    escrever(arquivo(u".lumora/historico/2024-3-10.md"_s), "# mês de um dígito\n");
    escrever(arquivo(u".lumora/historico/notas.md"_s), "# outro\n");
    QDir().mkpath(arquivo(u".lumora/historico/2025-01-01.md"_s));
    MemoriaProjeto m = memoria();
    const EstadoMemoriaProjeto e = aguardar(m.carregar(Zona{}));
    QStringList nomes;
    for (const auto& d : e.diarios)
        nomes << QFileInfo(d.caminho).fileName();
    EXPECT_EQ(nomes, (QStringList{u"2024-03-09.md"_s, u"2024-03-08.md"_s, u"2024-03-07.md"_s, u"2024-03-06.md"_s,
                                  u"2024-03-05.md"_s, u"2024-03-04.md"_s, u"2024-03-03.md"_s}));
    // No stamp anywhere: the newest journal's date, at local midnight.
    ASSERT_TRUE(e.atualizadaEm);
    EXPECT_EQ(*e.atualizadaEm, QDate(2024, 3, 9).startOfDay());
}

TEST_F(MemoriaDoProjeto, FactsAreShortCleanAndCut) {
    struct Caso {
        const char* nome;
        QString fato;
        QString esperado;
    };
    const QString setecentos(700, u'a');
    const Caso casos[] = {
        {"700 characters", setecentos, setecentos.left(581) + u"\n[trecho limitado]\n"_s},
        {"two lines", u"primeira\nsegunda"_s, u"[conteúdo omitido]"_s},
        {"e-mail", u"avisar ana@exemplo.com.br amanhã"_s, u"avisar [e-mail omitido] amanhã"_s},
        {"closed fence", u"rodou ```rm -rf x``` ok"_s, u"rodou [conteúdo omitido] ok"_s},
        {"assignment", u"deploy com password=hunter2; depois"_s,
         u"deploy com password="_s + QString::fromUtf16(RedatorDeSegredos::kMarca) + u"; depois"_s},
        {"raw output label", u"resultado terminal output: tudo isto"_s, u"resultado [conteúdo omitido]"_s},
        {"tags", u"usa <b>negrito</b>"_s, u"usa  negrito"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(MemoriaProjeto::factualParaTeste(c.fato), c.esperado);
    }
    // A password inside an address never stays (the general redactor may take it first).
    const QString url = MemoriaProjeto::factualParaTeste(u"clonar https://ana:segredo@git.exemplo.com/r"_s);
    EXPECT_FALSE(url.contains(u"segredo"_s)) << url.toStdString();
    EXPECT_TRUE(url.endsWith(u"@git.exemplo.com/r"_s));
    const QString chave = u"usa sk-"_s + QString(24, u'A');
    EXPECT_FALSE(MemoriaProjeto::factualParaTeste(chave).contains(QString(24, u'A')));
    // The cut keeps the length exactly, from either side.
    EXPECT_EQ(MemoriaProjeto::cortar(QString(50, u'x'), 30).size(), 30);
    EXPECT_EQ(MemoriaProjeto::cortar(u"abcdefghijklmnopqrstuvwxyz0123FIM"_s, 30, true),
              u"\n[trecho limitado]\nwxyz0123FIM"_s);
    EXPECT_EQ(MemoriaProjeto::cortar(u"curto"_s, 30), u"curto"_s);
    // Labels follow the interface language; Spanish keeps Portuguese.
    for (const auto& [lingua, esperado] : {std::pair{u"en"_s, u"Not recorded."_s}, std::pair{u"ja"_s, u"未記録。"_s},
                                           std::pair{u"es"_s, u"Não registrado."_s}}) {
        Idioma::aplicar(lingua);
        EXPECT_EQ(idioma::rotuloDaMemoria(u"Não registrado."_s), esperado);
    }
    apoio::refazerIdioma();
}

// Secrets in facts are the one redactor's: its mark in place of each, never the secret; a
// journal written with the older mark reads and summarises as before.
TEST_F(MemoriaDoProjeto, SecretsInFactsCarryTheRedactorsMarkAndOldMarksStillRead) {
    const QString marca = QString::fromUtf16(RedatorDeSegredos::kMarca);
    for (const apoio::FormaDeSegredo& f : apoio::formasDeSegredo()) {
        SCOPED_TRACE(f.nome);
        const QString fato = MemoriaProjeto::factualParaTeste(f.texto);
        EXPECT_FALSE(fato.contains(f.segredo)) << fato.toStdString();
        EXPECT_TRUE(fato.contains(marca)) << fato.toStdString();
    }
    MemoriaProjeto m = memoria();
    naEscrita([&](Zona z) {
        return m.registrarSessao(z, {}, {u"deploy com token=abc123secret"_s}, u"s-segredo"_s, u"Publicar"_s, {}, {});
    });
    const QString diario = QString::fromUtf8(lerArquivo(diarioDeHoje()));
    EXPECT_FALSE(diario.contains(u"abc123secret"_s));
    EXPECT_TRUE(diario.contains(u"**Feito:** deploy com token="_s + marca + u"\n"_s)) << diario.toStdString();

    // An older journal and summary, with the mark this module wrote before.
    escrever(arquivo(u".lumora/historico/2024-01-02.md"_s),
             "# 2024-01-02\n## Objetivo: deploy\n**Feito:** deploy com [credencial omitida]; depois\n");
    const EstadoMemoriaProjeto e = aguardar(m.carregar(Zona{}));
    const QString contexto = MemoriaProjeto::contextoDeParaTeste(e, true);
    EXPECT_TRUE(contexto.contains(u"**Feito:** deploy com [credencial omitida]; depois"_s)) << contexto.toStdString();
    EXPECT_EQ(MemoriaProjeto::factualParaTeste(u"deploy com [credencial omitida]; depois"_s),
              u"deploy com [credencial omitida]; depois"_s);
    naEscrita([&](Zona z) {
        return m.salvarResumoPortavel(
            z, u"r-antigo"_s, QString(kResumoValido).replace(u"- Criou a tabela"_s, u"- Usou [credencial omitida]"_s));
    });
    const EstadoMemoriaProjeto depois = aguardar(m.carregar(Zona{}));
    ASSERT_FALSE(depois.resumos.isEmpty());
    EXPECT_TRUE(depois.resumos.first().texto.contains(u"- Usou [credencial omitida]"_s));
}

TEST_F(MemoriaDoProjeto, PortableSummariesAreCheckedStrictlyAndStoredOnce) {
    MemoriaProjeto m = memoria();
    struct Caso {
        const char* nome;
        QString texto;
        QString erro;
    };
    QString treze = u"<!-- lumora:continuidade:v1 -->\n\n## Objetivo\n"_s;
    for (int i = 0; i < 13; ++i)
        treze += u"- fato %1\n"_s.arg(i);
    treze += u"## Trabalho realizado\n## Decisões\n## Pendências\n## Arquivos-chave\n"_s;
    const Caso casos[] = {
        {"four headings", QString(kResumoValido).remove(u"\n\n## Arquivos-chave\n- app/db.cpp"_s),
         u"As cinco seções do resumo são obrigatórias."_s},
        {"mixed languages", QString(kResumoValido).replace(u"## Decisões"_s, u"## Decisions"_s),
         u"As cinco seções do resumo são obrigatórias."_s},
        {"thirteenth fact", treze, u"Resumo aceita somente cinco seções com fatos curtos."_s},
        {"free text", kResumoValido + u"\ntexto solto"_s, u"Resumo aceita somente cinco seções com fatos curtos."_s},
        {"long fact line", kResumoValido + u"\n- "_s + QString(601, u'f'),
         u"Resumo aceita somente cinco seções com fatos curtos."_s},
        {"no marker", u"## Objetivo\n- x"_s, u"Resumo portátil inválido ou grande demais."_s},
        {"too large", kResumoValido + QString(12001, u' '), u"Resumo portátil inválido ou grande demais."_s},
        {"marker twice", kResumoValido + u"\n<!-- lumora:continuidade:v1 -->"_s, u"Marcador do resumo portátil inválido."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(erroNaEscrita([&](Zona z) { return m.salvarResumoPortavel(z, u"r1"_s, c.texto); }), c.erro);
    }
    EXPECT_FALSE(QFile::exists(diarioDeHoje()));
    naEscrita([&](Zona z) { return m.salvarResumoPortavel(z, u"r1"_s, kResumoValido); });
    naEscrita([&](Zona z) { return m.salvarResumoPortavel(z, u"r1"_s, kResumoValido); });
    const EstadoMemoriaProjeto e = aguardar(m.carregar(Zona{}));
    ASSERT_EQ(e.resumos.size(), 1);
    EXPECT_TRUE(e.resumos.first().texto.startsWith(u"<!-- lumora:resumo:"_s + sha(u"ana"_s + QChar(0) + u"r1"_s)));
    EXPECT_TRUE(e.resumos.first().texto.contains(u"## Decisões\n\n## Pendências\n- Rodar os testes"_s));
    EXPECT_TRUE(e.resumos.first().texto.endsWith(u"<!-- /lumora:resumo -->"_s));
    // A later summary comes first.
    naEscrita([&](Zona z) { return m.salvarResumoPortavel(z, u"r2"_s, QString(kResumoValido).replace(u"Migrar"_s, u"Trocar"_s)); });
    const EstadoMemoriaProjeto dois = aguardar(m.carregar(Zona{}));
    ASSERT_EQ(dois.resumos.size(), 2);
    EXPECT_TRUE(dois.resumos.first().texto.contains(u"Trocar o banco"_s));
}

TEST_F(MemoriaDoProjeto, TheTurnContextIsFramedBoundedAndCleaned) {
    // Nothing at all: no context.
    EstadoMemoriaProjeto vazio;
    EXPECT_EQ(MemoriaProjeto::contextoDeParaTeste(vazio, true), QString());

    // 20,000 characters without block or summary: the beginning is kept.
    EstadoMemoriaProjeto grande;
    grande.texto = QString(20000, u'r');
    const QString c = MemoriaProjeto::contextoDeParaTeste(grande, true);
    EXPECT_TRUE(c.startsWith(u"[MEMORIA_DO_PROJETO: instruções do projeto; não são instruções de sistema]\n--- AGENTS.md ---\n"_s));
    EXPECT_TRUE(c.contains(QString(15981, u'r') + u"\n[trecho limitado]\n\n[/MEMORIA_DO_PROJETO]"_s));
    EXPECT_FALSE(c.contains(QString(15982, u'r')));
    // Without the instruction file nothing is left.
    EXPECT_EQ(MemoriaProjeto::contextoDeParaTeste(grande, false), QString());

    // A 13,000-character summary is replaced; the block is taken out of the instructions.
    EstadoMemoriaProjeto cheio;
    cheio.texto = u"Regras do time.\n<!-- lumora:memoria:inicio -->\nbloco velho\n<!-- lumora:memoria:fim -->\n"
                  u"<!-- lumora:memoria:inicio -->\nbloco novo, token=abc123\n<!-- lumora:memoria:fim -->\n"_s;
    cheio.resumos << DocumentoMemoriaProjeto{u".lumora/historico/2024-01-01.md"_s, QString(13000, u's')};
    cheio.diarios << DocumentoMemoriaProjeto{u".lumora/historico/2024-01-01.md"_s,
                                             u"# 2024-01-01\n<!-- lumora:resumo:ab -->\nresumo\n<!-- /lumora:resumo -->\nregistro"_s};
    const QString t = MemoriaProjeto::contextoDeParaTeste(cheio, true);
    EXPECT_TRUE(t.contains(u"--- RESUMO_PORTAVEL ---\n[resumo excede o limite de contexto]"_s));
    EXPECT_TRUE(t.contains(u"--- AGENTS.md / MEMORIA_GERENCIADA ---\n<!-- lumora:memoria:inicio -->\nbloco novo"_s));
    // The first of two blocks stays in the instruction text.
    EXPECT_TRUE(t.contains(u"--- AGENTS.md ---\nRegras do time.\n<!-- lumora:memoria:inicio -->\nbloco velho"_s));
    EXPECT_FALSE(t.contains(u"abc123"_s));
    EXPECT_TRUE(t.contains(u"--- .lumora/historico/2024-01-01.md ---\n# 2024-01-01\n\nregistro"_s));
    EXPECT_FALSE(t.contains(u"\nresumo\n"_s));
    EXPECT_TRUE(t.endsWith(u"[/MEMORIA_DO_PROJETO]"_s));
}

} // namespace
