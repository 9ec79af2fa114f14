// The checks tools call before they act, over the real permission service and store: the
// decision of one request by level and zone, confirmations, file-change approvals, the
// folder fence, write scopes, and waits that a cancelled turn ends.

#include "core/permissoes/permissoes_apoio.h"

#include "apoio/permissoes_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/modo_plano.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class Checagens : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        pessoa.instalar();
    }
    Pessoa pessoa;
};

// The failure of a task, as the capacity of a refusal, "edicao_encerrada", or the text.
template <typename T> QString falhaDe(QCoro::Task<T>&& tarefa) {
    try {
        aguardar(std::move(tarefa));
    } catch (const SemPermissao& e) {
        return u"SemPermissao:"_s + CapacidadeInfo::id(e.capacidade) + u':' + e.detalhe;
    } catch (const EdicaoEncerrada&) {
        return u"edicao_encerrada"_s;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST_F(Checagens, ARequestIsDecidedByTheLevelOfItsDoorAndTheZoneItRunsIn) {
    struct Caso {
        const char* nome;
        Capacidade capacidade;
        Permissao nivel;
        bool cerca;
        bool paralela;
        std::optional<bool> resposta; // the person's answer, none when not asked
        bool esperado;
        QStringList historico;
    };
    const QList<Caso> casos = {
        {"denied is refused and recorded",
         Capacidade::navegador,
         Permissao::negar,
         false,
         false,
         std::nullopt,
         false,
         {u"bloqueado"_s}},
        {"ask and yes passes unrecorded",
         Capacidade::navegador,
         Permissao::perguntar,
         false,
         false,
         true,
         true,
         {}},
        {"ask and no is recorded",
         Capacidade::navegador,
         Permissao::perguntar,
         false,
         false,
         false,
         false,
         {u"negado"_s}},
        {"allowed passes silently",
         Capacidade::navegador,
         Permissao::permitir,
         false,
         false,
         std::nullopt,
         true,
         {}},
        {"a companion's fence asks even what is allowed",
         Capacidade::navegador,
         Permissao::permitir,
         true,
         false,
         true,
         true,
         {}},
        {"a companion's fence refuses what is denied without a trace",
         Capacidade::navegador,
         Permissao::negar,
         true,
         false,
         std::nullopt,
         false,
         {}},
        {"files inside a companion's fence follow their level",
         Capacidade::arquivos,
         Permissao::permitir,
         true,
         false,
         std::nullopt,
         true,
         {}},
        {"a parallel task asks for the network even when allowed",
         Capacidade::redeExterna,
         Permissao::permitir,
         false,
         true,
         false,
         false,
         {}},
        {"a parallel task does not change other doors",
         Capacidade::navegador,
         Permissao::permitir,
         false,
         true,
         std::nullopt,
         true,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        apoio::reiniciarPermissoes();
        pessoa.instalar();
        pessoa.perguntas.clear();
        aguardar(p().limparHistorico(Zona{}));
        aguardar(p().definir(Zona{}, c.capacidade, c.nivel));
        if (c.resposta) pessoa.respostas = {*c.resposta};
        Zona zona;
        if (c.cerca) zona.cercaDaSinapse = QStringList{QDir::tempPath()};
        zona.tarefaParalela = c.paralela;
        EXPECT_EQ(aguardar(p().autorizar(zona, c.capacidade, u"abrir a página https://exemplo.com"_s)),
                  c.esperado);
        EXPECT_EQ(pessoa.perguntas.size(), c.resposta ? 1 : 0);
        if (!pessoa.perguntas.isEmpty()) {
            EXPECT_EQ(pessoa.perguntas[0].capacidade, c.capacidade);
            EXPECT_EQ(pessoa.perguntas[0].texto, u"abrir a página https://exemplo.com"_s);
        }
        EXPECT_EQ(decisoes(), c.historico);
    }
}

TEST_F(Checagens, WithoutAPersonToAskEveryQuestionIsARefusal) {
    objetosDaRaiz().definirPedidosDasPermissoes(nullptr);
    EXPECT_EQ(falhaDe(p().exigir(Zona{}, Capacidade::mcp, u"jira buscar"_s)),
              u"SemPermissao:mcp:jira buscar"_s);
    EXPECT_EQ(decisoes(), QStringList{u"negado"_s});
}

TEST_F(Checagens, AlwaysThisCommandLetsTheSameTwoWordsPassUntilTheDoorIsLowered) {
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    aguardar(p().lembrarSempre(Zona{}, Capacidade::terminalLocal, u"npm install lodash"_s));
    EXPECT_TRUE(aguardar(p().autorizar(Zona{}, Capacidade::terminalLocal, u"npm install react"_s)));
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
    // Never inside a companion's fence.
    Zona cerca;
    cerca.cercaDaSinapse = QStringList{};
    EXPECT_FALSE(p().jaLiberado(cerca, Capacidade::terminalLocal, u"npm install react"_s));

    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    EXPECT_FALSE(aguardar(p().autorizar(Zona{}, Capacidade::terminalLocal, u"npm install react"_s)));
    EXPECT_EQ(pessoa.perguntas.size(), 1);
}

TEST_F(Checagens, ASensitiveActionIsConfirmedOnceByLevelAndNeverRemembered) {
    struct Caso {
        const char* nome;
        Permissao nivel;
        bool cerca;
        std::optional<bool> resposta;
        QString falha;
        QString decisao;
    };
    const QList<Caso> casos = {
        {"allowed is recorded without a question",
         Permissao::permitir,
         false,
         std::nullopt,
         {},
         u"liberado sem perguntar"_s},
        {"denied is recorded and refused", Permissao::negar, false, std::nullopt,
         u"SemPermissao:terminal_local:rm -rf build"_s, u"bloqueado"_s},
        {"asked and approved", Permissao::perguntar, false, true, {}, u"ação sensível aprovada uma vez"_s},
        {"asked and refused", Permissao::perguntar, false, false,
         u"SemPermissao:terminal_local:rm -rf build"_s, u"ação sensível negada"_s},
        {"a companion's fence asks what is allowed",
         Permissao::permitir,
         true,
         true,
         {},
         u"ação sensível aprovada uma vez"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pessoa.perguntas.clear();
        aguardar(p().limparHistorico(Zona{}));
        aguardar(p().definir(Zona{}, Capacidade::terminalLocal, c.nivel));
        if (c.resposta) pessoa.respostas = {*c.resposta};
        Zona zona;
        if (c.cerca) zona.cercaDaSinapse = QStringList{};
        EXPECT_EQ(falhaDe(p().exigirConfirmacao(zona, Capacidade::terminalLocal, u"rm -rf build"_s,
                                                u"remoção recursiva ou forçada"_s)),
                  c.falha);
        ASSERT_EQ(pessoa.perguntas.size(), c.resposta ? 1 : 0);
        if (c.resposta)
            EXPECT_EQ(pessoa.perguntas[0].texto, u"[CONFIRMAÇÃO OBRIGATÓRIA — remoção recursiva ou forçada]\n"
                                                 u"rm -rf build"_s);
        EXPECT_EQ(decisoes(), QStringList{c.decisao});
        EXPECT_TRUE(p()._estado(Zona{}).sempre.isEmpty());
    }
}

TEST_F(Checagens, AFileChangeIsApprovedOnceAndRefusedWhenTheAccountChangesMeanwhile) {
    // Denied: refused without a question.
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_EQ(falhaDe(p().aprovarEdicao(Zona{}, u"/p/a.txt"_s, u"+linha"_s)),
              u"SemPermissao:arquivos:/p/a.txt"_s);
    EXPECT_TRUE(pessoa.edicoes.isEmpty());

    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    pessoa.respostas = {true, false};
    EXPECT_EQ(falhaDe(p().aprovarEdicao(Zona{}, u"/p/a.txt"_s, u"+linha"_s)), QString());
    EXPECT_EQ(falhaDe(p().aprovarEdicao(Zona{}, u"/p/b.txt"_s, u"-linha"_s)),
              u"SemPermissao:arquivos:/p/b.txt"_s);
    EXPECT_EQ(pessoa.edicoes, (QList<std::pair<QString, QString>>{{u"/p/a.txt"_s, u"+linha"_s},
                                                                  {u"/p/b.txt"_s, u"-linha"_s}}));
    EXPECT_EQ(decisoes(), (QStringList{u"edição recusada"_s, u"edição aprovada uma vez"_s}));

    // A yes given after the account changed does not write, and is not recorded.
    aguardar(p().limparHistorico(Zona{}));
    pessoa.respostas = {true};
    pessoa.durante = [] { aguardar(servicos::store().setContaLocal(u"outra@conta"_s)); };
    EXPECT_EQ(falhaDe(p().aprovarEdicao(Zona{}, u"/p/c.txt"_s, u"+x"_s)),
              u"SemPermissao:arquivos:/p/c.txt"_s);
    pessoa.durante = nullptr;
    aguardar(servicos::store().setContaLocal(u"ana@exemplo.com"_s));
    EXPECT_TRUE(decisoes().isEmpty());
}

TEST_F(Checagens, TheFolderFenceHoldsOnlyItsFoldersAndWhatLiesWithin) {
    QTemporaryDir raiz;
    const QString base = QFileInfo(raiz.path()).canonicalFilePath();
    QDir(base).mkpath(u"liberada/dentro"_s);
    QDir(base).mkpath(u"liberada-irma"_s);
    QFile::link(base + u"/liberada/dentro"_s, base + u"/atalho"_s);
    const QString liberada = base + u"/liberada"_s;

    // Off: everything is inside.
    EXPECT_TRUE(p().dentroDaCerca(Zona{}, u"/etc/passwd"_s));
    aguardar(p().ligarCerca(Zona{}, true));
    // On without folders: nothing is.
    EXPECT_FALSE(p().dentroDaCerca(Zona{}, liberada));
    aguardar(p().adicionarPasta(Zona{}, liberada));
    const struct {
        QString caminho;
        bool dentro;
    } casos[] = {
        {liberada, true},
        {liberada + u"/dentro/novo.txt"_s, true},
        {liberada + u"/../liberada-irma"_s, false},
        {base + u"/liberada-irma/x"_s, false},
        {base + u"/atalho/arquivo"_s, true}, // a link into the folder is judged by where it leads
        {base, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        EXPECT_EQ(p().dentroDaCerca(Zona{}, c.caminho), c.dentro);
    }
    // A companion's own fence replaces the scope's.
    Zona sinapse;
    sinapse.cercaDaSinapse = QStringList{base + u"/liberada-irma"_s};
    EXPECT_TRUE(p().dentroDaCerca(sinapse, base + u"/liberada-irma/x"_s));
    EXPECT_FALSE(p().dentroDaCerca(sinapse, liberada));
}

TEST_F(Checagens, AWriteScopeAsksOnceForItsRootAndNestedGrantsOfTheSameRootDoNot) {
    QTemporaryDir raiz;
    const QString pasta = QFileInfo(raiz.path()).canonicalFilePath();
    pessoa.respostas = {true, true};
    int validacoes = 0;
    const auto validador = [&validacoes] { ++validacoes; };

    std::function<QCoro::Task<QStringList>(Zona)> interno = [&](Zona z) -> QCoro::Task<QStringList> {
        QStringList r;
        r << (p().escritaDeArquivosAutorizada(z, pasta + u"/src/a.c"_s, u"proj"_s) ? u"dentro"_s : u"fora"_s);
        r << (p().escritaDeArquivosAutorizada(z, u"/etc/hosts"_s, u"proj"_s) ? u"dentro"_s : u"fora"_s);
        r << (p().escritaDeArquivosAutorizada(z, pasta + u"/src/a.c"_s, u"outro"_s) ? u"dentro"_s
                                                                                    : u"fora"_s);
        co_return r;
    };
    std::function<QCoro::Task<QStringList>(Zona)> externo = [&](Zona z) -> QCoro::Task<QStringList> {
        co_return co_await p().rodarComEscritaAutorizada<QStringList>(z, pasta + u"/./"_s, interno, u"proj"_s,
                                                                      validador);
    };
    const QStringList visto =
        aguardar(p().rodarComEscritaAutorizada<QStringList>(Zona{}, pasta, externo, u"proj"_s, validador));
    EXPECT_EQ(visto, (QStringList{u"dentro"_s, u"fora"_s, u"fora"_s}));
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::arquivos);
    EXPECT_EQ(pessoa.perguntas[0].texto, pasta);
    EXPECT_GT(validacoes, 2);

    // A different root inside asks again.
    std::function<QCoro::Task<bool>(Zona)> nada = [](Zona) -> QCoro::Task<bool> { co_return true; };
    std::function<QCoro::Task<bool>(Zona)> outraRaiz = [&](Zona z) -> QCoro::Task<bool> {
        co_return co_await p().rodarComEscritaAutorizada<bool>(z, pasta + u"/src"_s, nada, u"proj"_s,
                                                               nullptr);
    };
    pessoa.respostas = {true, true};
    aguardar(p().rodarComEscritaAutorizada<bool>(Zona{}, pasta, outraRaiz, u"proj"_s, nullptr));
    EXPECT_EQ(pessoa.perguntas.size(), 3);

    // Outside any scope only the level decides.
    EXPECT_FALSE(p().escritaDeArquivosAutorizada(Zona{}, pasta + u"/a"_s, u"proj"_s));
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    EXPECT_TRUE(p().escritaDeArquivosAutorizada(Zona{}, pasta + u"/a"_s, u"proj"_s));
}

TEST_F(Checagens, ADenialWhileAScopeRunsInvalidatesItForGood) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    std::shared_ptr<EscritaAutorizada> guardada;
    std::function<QCoro::Task<QString>(Zona)> corpo = [&](Zona z) -> QCoro::Task<QString> {
        guardada = z.escrita;
        p().validarEscopoDeEscrita(z);
        co_await p().definir(z, Capacidade::arquivos, Permissao::negar);
        QString primeira;
        try {
            p().validarEscopoDeEscrita(z);
        } catch (const SemPermissao& e) {
            primeira = e.detalhe;
        }
        // Opening the door again does not bring the scope back.
        co_await p().definir(z, Capacidade::arquivos, Permissao::permitir);
        QString segunda;
        try {
            p().validarEscopoDeEscrita(z);
        } catch (const SemPermissao& e) {
            segunda = e.detalhe;
        }
        co_return primeira + u'|' + segunda;
    };
    EXPECT_EQ(
        aguardar(p().rodarComEscritaAutorizada<QString>(Zona{}, u"/srv/app"_s, corpo, u"proj"_s, nullptr)),
        u"/srv/app|/srv/app"_s);
    ASSERT_TRUE(guardada);
    EXPECT_FALSE(guardada->valida);
}

TEST_F(Checagens, AScopeEndsWithItsBodyAndRefusesAValidatorThatFails) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    Zona dentro;
    std::function<QCoro::Task<bool>(Zona)> corpo = [&](Zona z) -> QCoro::Task<bool> {
        dentro = z;
        co_return p().escritaDeArquivosAutorizada(z, u"/srv/app/x"_s, u"proj"_s);
    };
    EXPECT_TRUE(
        aguardar(p().rodarComEscritaAutorizada<bool>(Zona{}, u"/srv/app"_s, corpo, u"proj"_s, nullptr)));
    // A callback that outlives the body holds an invalid scope.
    EXPECT_THROW(p().validarEscopoDeEscrita(dentro), SemPermissao);
    EXPECT_FALSE(p().escritaDeArquivosAutorizada(dentro, u"/srv/app/x"_s, u"proj"_s));

    bool falhar = false;
    std::function<QCoro::Task<bool>(Zona)> valida = [&](Zona z) -> QCoro::Task<bool> {
        falhar = true;
        co_return p().escritaDeArquivosAutorizada(z, u"/srv/app/x"_s, u"proj"_s);
    };
    EXPECT_FALSE(aguardar(p().rodarComEscritaAutorizada<bool>(Zona{}, u"/srv/app"_s, valida, u"proj"_s, [&] {
        if (falhar) throw std::runtime_error("mudou");
    })));
}

TEST_F(Checagens, AnInvalidWriteScopeRequestIsAnArgumentError) {
    std::function<QCoro::Task<bool>(Zona)> corpo = [](Zona) -> QCoro::Task<bool> { co_return true; };
    const struct {
        QString raiz;
        QString identidade;
    } casos[] = {{u"relativa/pasta"_s, u"proj"_s},
                 {u"/srv/app"_s, QString()},
                 {u"/srv/"_s + QChar(0) + u"app"_s, u"proj"_s}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.raiz.toStdString());
        EXPECT_EQ(falhaDe(p().rodarComEscritaAutorizada<bool>(Zona{}, c.raiz, corpo, c.identidade, nullptr)),
                  u"Escopo de escrita inválido."_s);
    }
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
    // A Windows root is judged in its own path style.
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    std::function<QCoro::Task<bool>(Zona)> windows = [](Zona z) -> QCoro::Task<bool> {
        co_return servicos::permissoes().escritaDeArquivosAutorizada(z, u"c:/Projetos/App/src/x.cs"_s,
                                                                     u"proj"_s) &&
            !servicos::permissoes().escritaDeArquivosAutorizada(z, u"C:\\Projetos\\Outro\\x.cs"_s, u"proj"_s);
    };
    EXPECT_TRUE(aguardar(
        p().rodarComEscritaAutorizada<bool>(Zona{}, u"C:\\Projetos\\App"_s, windows, u"proj"_s, nullptr)));
}

TEST_F(Checagens, CancellingTheTurnWhileAQuestionIsOpenEndsTheWait) {
    aguardar(p().definir(Zona{}, Capacidade::navegador, Permissao::perguntar));
    pessoa.segurar = true;
    auto cancelamento = std::make_shared<SinalDeFim>();
    bool cancelado = false;
    std::function<QCoro::Task<>(Zona)> acao = [](Zona z) -> QCoro::Task<> {
        co_await servicos::permissoes().exigir(z, Capacidade::navegador, u"ler a aba aberta no navegador"_s);
    };
    QString falha;
    auto turno = [&]() -> QCoro::Task<> {
        try {
            co_await ContextoDeEdicao::executar<void>(Zona{}, acao, cancelamento, [&] {
                if (cancelado) throw EdicaoEncerrada();
            });
        } catch (const EdicaoEncerrada& e) {
            falha = QString::fromUtf8(e.what());
        }
    };
    auto tarefa = turno();
    ASSERT_TRUE(apoio::girarAte([&] { return pessoa.perguntas.size() == 1; }));
    cancelado = true;
    cancelamento->completar();
    aguardar(std::move(tarefa));
    EXPECT_EQ(falha, u"edicao_encerrada"_s);
    // The person answering afterwards changes nothing.
    pessoa.soltar(true);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(decisoes().isEmpty());
}

TEST_F(Checagens, TwoInterleavedTurnsKeepTheirOwnPlanModeAndProjectBinding) {
    aguardar(p().definir(noProjeto(u"A"_s), Capacidade::arquivos, Permissao::permitir));
    aguardar(p().definir(noProjeto(u"B"_s), Capacidade::arquivos, Permissao::negar));
    aguardar(p().definir(Zona{}, Capacidade::navegador, Permissao::perguntar));

    // Each turn stops at a question, the other runs meanwhile, and each reads its own values
    // after the wait.
    auto portaoA = std::make_shared<SinalDeFim>();
    auto portaoB = std::make_shared<SinalDeFim>();
    apoio::pedidosDeTeste().autorizacao = [&](Zona z, Capacidade,
                                              PedidoDeAutorizacao) -> QCoro::Task<bool> {
        const auto portao = z.projetoDasPermissoes == u"A"_s ? portaoA : portaoB;
        co_await portao->aguardar();
        co_return true;
    };
    struct Visto {
        bool plano = false;
        Permissao arquivos = Permissao::perguntar;
    };
    auto turno = [](Zona base, bool plano, QString projeto, Visto& visto) -> QCoro::Task<> {
        std::function<QCoro::Task<>(Zona)> corpo = [&visto](Zona z) -> QCoro::Task<> {
            co_await servicos::permissoes().exigir(z, Capacidade::navegador, u"ler"_s);
            visto.plano = ModoPlano::ativo(z);
            visto.arquivos = servicos::permissoes().de(z, Capacidade::arquivos);
        };
        std::function<QCoro::Task<>(Zona)> noProjetoDoTurno = [projeto, corpo](Zona z) -> QCoro::Task<> {
            co_await servicos::permissoes().rodarNoProjeto<void>(std::move(z), projeto, corpo);
        };
        co_await ModoPlano::comModo<void>(std::move(base), plano, noProjetoDoTurno);
    };
    Visto a, b;
    auto tarefaA = turno(Zona{}, true, u"A"_s, a);
    auto tarefaB = turno(Zona{}, false, u"B"_s, b);
    portaoB->completar();
    aguardar(std::move(tarefaB));
    portaoA->completar();
    aguardar(std::move(tarefaA));
    EXPECT_TRUE(a.plano);
    EXPECT_EQ(a.arquivos, Permissao::permitir);
    EXPECT_FALSE(b.plano);
    EXPECT_EQ(b.arquivos, Permissao::negar);
}

} // namespace
