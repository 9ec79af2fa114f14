// A companion's picture of this computer: real generated folders (links, a FIFO, old files),
// the walk's caps, each scope's section and the failures that end the whole collection.

#include "sinapses/analise_pc.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/tarefa.h"
#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/registros/models.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

void arquivo(const QString& caminho, const QByteArray& bytes = "abc") {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void envelhecer(const QString& caminho, const QDateTime& quando) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
}

QString erroDe(const std::function<void()>& passo) {
    try {
        passo();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return {};
}

class AnaliseDoComputador : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        apoio::refazerIdioma();
    }
    void TearDown() override { apoio::refazerIdioma(); }
    QString em(const QString& rel) const { return dir.path() + u'/' + rel; }

    QTemporaryDir dir;
};

TEST_F(AnaliseDoComputador, TheWalkStopsAtItsCapsWhateverTheTreeHolds) {
    // 5,000 files give 300 lines; 5,000 folders give none and the walk meets no more than
    // 1,200 entries (the 1,201st stops it); files under folders are reached too.
    struct Caso {
        const char* nome;
        int arquivos;
        int pastas;
        int linhas;
        int examinadas;
    };
    const Caso casos[] = {
        {"arquivos", 5000, 0, 300, 300},
        {"pastas", 0, 5000, 0, 1200},
        {"poucos", 7, 3, 7, 10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString raiz = em(QString::fromLatin1(c.nome));
        QDir().mkpath(raiz);
        for (int i = 0; i < c.pastas; ++i)
            QDir().mkpath(raiz + u"/p"_s + QString::number(i));
        for (int i = 0; i < c.arquivos; ++i)
            arquivo(raiz + (c.pastas > 0 ? u"/p0/f"_s : u"/f"_s) + QString::number(i) + u".txt"_s);
        const AnaliseDoPc::Listagem r = AnaliseDoPc::listarAqui(raiz);
        EXPECT_EQ(r.linhas.size(), c.linhas);
        EXPECT_EQ(r.examinadas, c.examinadas);
    }
}

TEST_F(AnaliseDoComputador, LinksAreNeverFollowedAndOnlyRegularFilesGiveLines) {
    const QString fora = em(u"fora"_s);
    arquivo(fora + u"/segredo.txt"_s);
    arquivo(fora + u"/mais/outro.txt"_s);
    const QString raiz = em(u"liberada"_s);
    arquivo(raiz + u"/nota.md"_s, "12345");
    ASSERT_TRUE(QFile::link(fora, raiz + u"/atalho"_s));
    ASSERT_TRUE(QFile::link(fora + u"/segredo.txt"_s, raiz + u"/segredo-ligado.txt"_s));
    ASSERT_TRUE(QFile::link(raiz, raiz + u"/ciclo"_s));
    // A FIFO is no file: passed over, and never opened (an open would hang).
    ASSERT_EQ(::mkfifo(QFile::encodeName(raiz + u"/cano"_s).constData(), 0600), 0);
    const AnaliseDoPc::Listagem r = AnaliseDoPc::listarAqui(raiz);
    ASSERT_EQ(r.linhas.size(), 1);
    EXPECT_TRUE(r.linhas[0].startsWith(u"nota.md · .md · 5 bytes · "_s)) << r.linhas[0].toStdString();
    EXPECT_EQ(r.examinadas, 5);
    // A released folder that is gone gives nothing.
    EXPECT_TRUE(AnaliseDoPc::listarAqui(em(u"nao-existe"_s)).linhas.isEmpty());
}

TEST_F(AnaliseDoComputador, AFileLineNamesItsExtensionSizeAndLocalTime) {
    const QDateTime quando(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    struct Caso {
        QString nome;
        QString inicio;
    };
    const Caso casos[] = {
        {u"LEIAME"_s, u"LEIAME ·  · 3 bytes · "_s},
        {u".oculto"_s, u".oculto ·  · 3 bytes · "_s},
        {u"copia.tar.gz"_s, u"copia.tar.gz · .gz · 3 bytes · "_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        const QString raiz = em(u"um-"_s + c.nome);
        arquivo(raiz + u'/' + c.nome);
        envelhecer(raiz + u'/' + c.nome, quando);
        const QStringList linhas = aguardar(AnaliseDoPc::_listar(raiz));
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(linhas[0], c.inicio + quando.toString(Qt::ISODateWithMs));
    }
}

TEST_F(AnaliseDoComputador, ReleasedFoldersShareThreeHundredLinesInTheirOrder) {
    const QStringList pastas{em(u"a"_s), em(u"b"_s), em(u"c"_s)};
    const int quantos[] = {250, 100, 10};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < quantos[p]; ++i)
            arquivo(pastas[p] + u"/"_s + QString(QChar(u'a' + p)) + QString::number(i));
    EscopoDaAnalise escopo;
    escopo.pastas = true;
    const QString texto = aguardar(AnaliseDoPc::coletar(escopo, Zerudad{u"lia"_s, u"Lia"_s}, pastas, {}));
    const QString cabeca =
        u"Análise do computador\n\nPastas liberadas para a Zerudad (somente metadados, máximo 300 "
        u"arquivos):\n"_s;
    ASSERT_TRUE(texto.startsWith(cabeca));
    const QStringList linhas = texto.mid(cabeca.size()).split(u'\n');
    ASSERT_EQ(linhas.size(), 300);
    const auto daPasta = [&linhas](QChar letra) {
        return std::count_if(linhas.cbegin(), linhas.cend(),
                             [letra](const QString& l) { return l.startsWith(letra); });
    };
    EXPECT_EQ(daPasta(u'a'), 250);
    EXPECT_EQ(daPasta(u'b'), 50);
    EXPECT_EQ(daPasta(u'c'), 0);
}

TEST_F(AnaliseDoComputador, EachScopeGivesItsSectionAndAFailureEndsTheWhole) {
    // Downloads: only the last seven days; a missing one ends the collection.
    const QString downloads = em(u"Downloads"_s);
    arquivo(downloads + u"/velho.pdf"_s);
    envelhecer(downloads + u"/velho.pdf"_s, QDateTime::currentDateTime().addDays(-8));
    FontesDaAnalise fontes;
    fontes.pastaDeDownloads = [&downloads] { return downloads; };
    EscopoDaAnalise so;
    so.downloads = true;
    const Zerudad lia{u"lia"_s, u"Lia"_s};
    EXPECT_EQ(aguardar(AnaliseDoPc::coletar(so, lia, {}, fontes)),
              u"Análise do computador\n\nDownloads dos últimos 7 dias (somente metadados):\n"_s);
    arquivo(downloads + u"/novo.pdf"_s);
    EXPECT_TRUE(
        aguardar(AnaliseDoPc::coletar(so, lia, {}, fontes))
            .endsWith(u"\nnovo.pdf · .pdf · 3 bytes · "_s +
                      QFileInfo(downloads + u"/novo.pdf"_s).lastModified().toString(Qt::ISODateWithMs)));
    fontes.pastaDeDownloads = [] { return QString(); };
    EXPECT_EQ(erroDe([&] { aguardar(AnaliseDoPc::coletar(so, lia, {}, fontes)); }),
              u"downloads_unavailable"_s);

    // E-mail: a request, nothing read.
    EscopoDaAnalise emails;
    emails.emails = true;
    const QString pedido =
        u"Se houver Gmail conectado, procure nos últimos 14 dias e-mails sem resposta e promessas "
        u"de envio como “vou enviar” ou “segue em anexo” sem anexo. Peça autorização se precisar; "
        u"nenhum e-mail foi lido nesta coleta."_s;
    EXPECT_EQ(aguardar(AnaliseDoPc::coletar(emails, lia, {}, {})), u"Análise do computador\n\n"_s + pedido);
    EXPECT_EQ(aguardar(AnaliseDoPc::coletar({}, lia, {}, {})), u"Análise do computador\n\n"_s);

    // Sites: at most 300, as the extension gave them; a refusal ends the collection.
    EscopoDaAnalise sites;
    sites.sites = true;
    fontes.historico = [](int dias) -> QCoro::Task<QList<SiteDaAnalise>> {
        QList<SiteDaAnalise> r;
        for (int i = 0; i < 400; ++i)
            r << SiteDaAnalise{u"T"_s + QString::number(i), u"d.com"_s, QString::number(dias)};
        co_return r;
    };
    const QString comSites = aguardar(AnaliseDoPc::coletar(sites, lia, {}, fontes));
    EXPECT_TRUE(comSites.startsWith(
        u"Análise do computador\n\nSites visitados (extensão do navegador):\nT0 · d.com · 7\n"_s));
    EXPECT_EQ(comSites.count(u'\n'), 2 + 300);
    fontes.historico = [](int) -> QCoro::Task<QList<SiteDaAnalise>> {
        throw ErroDeEstado(u"history_permission_required"_s);
        co_return {};
    };
    EscopoDaAnalise tudo{true, false, false, true, true};
    EXPECT_EQ(erroDe([&] { aguardar(AnaliseDoPc::coletar(tudo, lia, {}, fontes)); }),
              u"history_permission_required"_s);

    // Spanish.
    Idioma::aplicar(u"es"_s);
    EXPECT_EQ(aguardar(AnaliseDoPc::coletar({}, lia, {}, {})), u"Análisis del ordenador\n\n"_s);
}

TEST_F(AnaliseDoComputador, PendingTasksListGoalsFailuresAndOnlyTheAccountsOwnTasks) {
    Zerudad lia{u"lia"_s, u"Lia"_s};
    lia.objetivos = {{u"o1"_s, u"Organizar fotos"_s, false}, {u"o2"_s, u"Feito"_s, true}};
    lia.atividade = {AtividadeDaSinapse{u"Backup"_s, u"rotina"_s, u"erro"_s, u"pc"_s, 10},
                     AtividadeDaSinapse{u"Limpeza"_s, u"rotina"_s, u"ok"_s, u"pc"_s, 11}};
    Automacao quebrou;
    quebrou.titulo = u"Resumo diário"_s;
    quebrou.sinapseId = u"lia"_s;
    quebrou.ultimoEstado = u"falhou ao iniciar"_s;
    Automacao deOutra = quebrou;
    deOutra.sinapseId = u"bia"_s;
    deOutra.titulo = u"De outra"_s;
    QList<Tarefa> tarefas;
    for (const auto& [id, conversa, estado] : {std::tuple{"t1", "c-minha", models::EstadoTarefa::falhou},
                                               std::tuple{"t2", "c-alheia", models::EstadoTarefa::falhou},
                                               std::tuple{"t3", "c-minha", models::EstadoTarefa::terminou}}) {
        Tarefa t;
        t.id = QString::fromLatin1(id);
        t.titulo = u"Tarefa "_s + t.id;
        t.conversaId = QString::fromLatin1(conversa);
        t.estado = estado;
        tarefas << t;
    }
    QString contaLocal = u" Eu@x "_s;
    int lidas = 0;
    FontesDaAnalise fontes;
    fontes.donoDasConversas = [] { return u"eu@x"_s; };
    fontes.contaLocal = [&contaLocal] { return contaLocal; };
    fontes.tarefas = [&tarefas] { return tarefas; };
    fontes.automacoes = [&] { return QList<Automacao>{quebrou, deOutra}; };
    fontes.conversa = [&lidas](QString id) -> QCoro::Task<std::optional<Conversation>> {
        ++lidas;
        Conversation c(id, u"x"_s, u"p"_s, u"m"_s, 1, 1, id == u"c-minha" ? u"eu@x"_s : u"outra@x"_s);
        co_return c;
    };
    EscopoDaAnalise escopo;
    escopo.tarefas = true;
    EXPECT_EQ(
        aguardar(AnaliseDoPc::coletar(escopo, lia, {}, fontes)),
        u"Análise do computador\n\nTarefas pendentes:\nOrganizar fotos\nResumo diário\nBackup\nTarefa t1"_s);
    EXPECT_EQ(lidas, 2);
    // The local account changes while the failed tasks are read: nothing is collected.
    fontes.conversa = [&contaLocal](QString id) -> QCoro::Task<std::optional<Conversation>> {
        contaLocal = u"outra@x"_s;
        co_return Conversation(id, u"x"_s, u"p"_s, u"m"_s, 1, 1, u"eu@x"_s);
    };
    EXPECT_EQ(erroDe([&] { aguardar(AnaliseDoPc::coletar(escopo, lia, {}, fontes)); }),
              u"analysis_account_changed"_s);
}

} // namespace
