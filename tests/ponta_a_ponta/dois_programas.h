#pragma once

// Two real programs against one account server, end to end: the parent test starts the
// stand-in as the program a person starts (lumora-conta-local, beside this test program) and
// one more process of this test program per side, each running the real start-up and main
// window on a home of its own; each side signs in as a person does and the sides wait for each
// other through marks kept by the stand-in's control routes.

#include "apoio/avisos_do_processo.h"
#include "apoio/banco_de_teste.h"
#include "apoio/diagnosticos_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/updater.h"
#include "core/avisos/bandeja.h"
#include "core/base/json.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/deep_links.h"
#include "core/diagnostico/vigia_de_travamento.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_cofre.h"
#include "main/bandeja_ligacao.h"
#include "main/objetos_da_janela.h"
#include "mensagens/mensagens_estado.h"
#include "plataforma/instancia_unica.h"
#include "ponta_a_ponta/interface.h"
#include "ponta_a_ponta/processo_novo.h"
#include "ui/base/servicos_da_interface.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

namespace ponta_a_ponta {

// What the parent hands to each side's process.
constexpr char kRaiz[] = "LUMORA_DUPLA_SERVIDOR";     // "http://127.0.0.1:<port>"
constexpr char kControle[] = "LUMORA_DUPLA_CONTROLE"; // the control routes' key
constexpr char kCofre[] = "LUMORA_DUPLA_COFRE";       // the vault's service name of that process

// The seed's people (tests/apoio/conta_local/semente.json).
inline const QString kAna = u"ana@lumora.local"_qs;
inline const QString kBruno = u"bruno@lumora.local"_qs;
inline const QString kChaveDaAna = u"chave-local-da-ana"_qs;
inline const QString kChaveDoBruno = u"chave-local-do-bruno"_qs;
inline const QString kIdDaAna = u"a11ce000000000000000000000000001"_qs;
inline const QString kIdDoBruno = u"b0b00000000000000000000000000002"_qs;

// ---- Talking to the stand-in from the test (control routes; requests no screen sends yet)

struct Resposta {
    int status = 0;
    Json json;
};

inline Resposta pedir(const QByteArray& metodo, const QString& caminho, const Json& corpo = Json(),
                      const QByteArray& chave = {}, bool controle = false) {
    static QNetworkAccessManager* rede = new QNetworkAccessManager;
    QNetworkRequest r(QUrl(qEnvironmentVariable(kRaiz) + caminho));
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!chave.isEmpty()) r.setRawHeader("Authorization", "Bearer " + chave);
    if (controle) r.setRawHeader("X-Lumora-Controle", qgetenv(kControle));
    QNetworkReply* resposta =
        rede->sendCustomRequest(r, metodo, corpo.is_null() ? QByteArray() : json::bytes(corpo));
    apoio::girarAte([&] { return resposta->isFinished(); }, kLimite);
    Resposta x{resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
               json::tentarLer(resposta->readAll()).value_or(Json())};
    resposta->deleteLater();
    return x;
}

inline Json estadoDoServidor() {
    return pedir("GET", u"/_controle/estado"_qs, Json(), {}, true).json;
}

inline void marcar(const QString& marco) {
    ASSERT_EQ(pedir("POST", u"/_controle/marco"_qs, Json{{"nome", json::js(marco)}}, {}, true).status, 200);
}

// Waits for the other process to reach a mark (real time: another process runs it).
inline bool esperarMarco(const QString& marco) {
    return apoio::girarAte(
        [&] {
            const Json m = pedir("GET", u"/_controle/marcos"_qs, Json(), {}, true).json;
            for (const Json& x : m.value("marcos", Json::array()))
                if (json::formaDeTexto(x) == marco) return true;
            apoio::girarAte([] { return false; }, 100);
            return false;
        },
        kLimite);
}

// ---- What a person does in the window

// Signs in as a person points the program at an account server: a custom OpenAI-compatible
// provider with the server's base URL and the account's key, tested (which recognises the
// account), with the house model picked from the list.
inline void entrar(QPointer<QWidget>& janela, const QString& email, const QString& chave,
                   const QString& quem) {
    janela = iniciar();
    ASSERT_TRUE(janela);
    ASSERT_TRUE(apoio::girarAte(logTemPronto, kLimite));
    QWidget* boasVindas = esperar<QWidget>(u"onboardingPage"_qs);
    ASSERT_TRUE(boasVindas);
    ativar(janela);
    clicar(boasVindas->findChild<QAbstractButton*>(u"escolherProvedor"_qs));
    QWidget* seletor = esperar<QWidget>(u"seletorDeProvedor"_qs);
    ASSERT_TRUE(seletor);
    clicar(seletor->findChild<QAbstractButton*>(u"custom"_qs));
    ASSERT_TRUE(
        apoio::girarAte([&] { return visiveis<QWidget>(u"seletorDeProvedor"_qs).isEmpty(); }, kLimite));
    ativar(janela);
    QWidget* editor = esperar<QWidget>(u"providerPage"_qs);
    ASSERT_TRUE(editor);
    auto* url = editor->findChild<QLineEdit*>(u"urlBase"_qs);
    auto* campoDaChave = editor->findChild<QLineEdit*>(u"chave"_qs);
    auto* modelo = editor->findChild<QLineEdit*>(u"modelo"_qs);
    ASSERT_TRUE(url && campoDaChave && modelo);
    digitar(url, qEnvironmentVariable(kRaiz) + u"/v1"_qs);
    digitar(campoDaChave, chave);
    clicar(editor->findChild<QAbstractButton*>(u"testar"_qs));
    QLabel* status = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            status = editor->findChild<QLabel*>(u"mensagemDeStatus"_qs);
            auto* testar = editor->findChild<QAbstractButton*>(u"testar"_qs);
            return status && status->isVisible() && testar && testar->isEnabled();
        },
        kLimite));
    EXPECT_TRUE(status->text().contains(u"Conta reconhecida"_qs))
        << "the account server knows the key: " << status->text().toStdString();
    clicar(botaoDaAcao(modelo, u"buscarModelos"_qs));
    auto* lista = esperar<QListWidget>(u"listaDeModelos"_qs);
    ASSERT_TRUE(lista);
    QListWidgetItem* casa = nullptr;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->text() == u"Lumora") casa = lista->item(i);
    ASSERT_TRUE(casa) << "the account's models are offered";
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(casa).center());
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis<QWidget>(u"modelSheet"_qs).isEmpty(); }, kLimite));
    ativar(janela);
    foto(janela, quem + u"_01_provedor_da_conta"_qs);
    clicar(editor->findChild<QAbstractButton*>(u"salvar"_qs));
    ASSERT_TRUE(apoio::girarAte([] { return paginaDoChat() != nullptr; }, kLimite));
    // Looking only: the account loaded from the server is this person's.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const std::optional<ZuAccount>& c = AppState::instance().sessaoDaConta().conta();
            return c && c->email == email;
        },
        kLimite))
        << "the account the key belongs to is signed in";
}

// ---- The parent: the stand-in and the sides' processes

// Starts the account server as a person starts it and hands its address and control key to
// the sides' processes through the environment.
inline void iniciarContaLocal(QProcess& servidor) {
    servidor.setProcessChannelMode(QProcess::SeparateChannels);
    servidor.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"lumora-conta-local"_qs),
                   QStringList());
    ASSERT_TRUE(servidor.waitForStarted(30'000)) << servidor.errorString().toStdString();
    QByteArray primeira;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            primeira += servidor.readAllStandardOutput();
            return primeira.contains('\n') || servidor.state() == QProcess::NotRunning;
        },
        kLimite));
    const Json anuncio = json::tentarLer(primeira.left(primeira.indexOf('\n'))).value_or(Json());
    ASSERT_TRUE(anuncio.is_object()) << primeira.toStdString();
    const QString base = json::qs(anuncio["base"]);
    ASSERT_TRUE(base.startsWith(u"http://127.0.0.1:"_qs) && base.endsWith(u"/v1"_qs)) << base.toStdString();
    qputenv(kRaiz, base.chopped(3).toUtf8());
    qputenv(kControle, QByteArray::fromStdString(anuncio["controle"].get<std::string>()));
}

inline void encerrarContaLocal(QProcess& servidor) {
    servidor.terminate();
    ASSERT_TRUE(servidor.waitForFinished(30'000));
    EXPECT_EQ(servidor.exitCode(), 0) << servidor.readAllStandardError().toStdString();
}

// Runs `Suite.DISABLED_<papel>` of this test program once per side, at the same time, each on
// a vault service and a temporary folder of its own, and expects each to end well.
inline void rodarLados(const QString& suite, const QStringList& papeis) {
    struct Lado {
        QString papel;
        QString cofre;
        std::unique_ptr<QProcess> processo = std::make_unique<QProcess>();
        QByteArray saida;
    };
    QTemporaryDir temporaria;
    ASSERT_TRUE(temporaria.isValid());
    std::vector<Lado> lados;
    for (const QString& papel : papeis)
        lados.push_back(Lado{papel, u"lumora-dupla-"_qs + papel.toLower() + u'-' + app_state::newId()});
    for (Lado& l : lados) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kCofre), l.cofre);
        ambiente.insert(u"TMPDIR"_qs, temporaria.path());
        l.processo->setProcessEnvironment(ambiente);
        l.processo->setProcessChannelMode(QProcess::MergedChannels);
        l.processo->start(QCoreApplication::applicationFilePath(),
                          {u"--gtest_filter="_qs + suite + u".DISABLED_"_qs + l.papel,
                           u"--gtest_also_run_disabled_tests"_qs});
        ASSERT_TRUE(l.processo->waitForStarted(30'000));
    }
    const bool terminaram = apoio::girarAte(
        [&] {
            bool todas = true;
            for (Lado& l : lados) {
                l.saida += l.processo->readAll();
                todas = todas && l.processo->state() == QProcess::NotRunning;
            }
            return todas;
        },
        3 * kLimite);
    for (Lado& l : lados) {
        if (l.processo->state() != QProcess::NotRunning) {
            l.processo->kill();
            l.processo->waitForFinished(30'000);
        }
        l.saida += l.processo->readAll();
        EXPECT_EQ(l.processo->exitStatus(), QProcess::NormalExit) << l.papel.toStdString();
        EXPECT_EQ(l.processo->exitCode(), 0) << l.papel.toStdString() << "'s desktop:\n"
                                             << l.saida.right(20'000).toStdString();
    }
    EXPECT_TRUE(terminaram) << "both desktops ended";
}

// ---- One side's process: a runtime folder of its own, the program's services dropped after it

class ProgramaDeUmLado : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(execucao.isValid());
        runtimeAntes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
    }
    void TearDown() override {
        // As the program's quit does: the inbox's receiver ends before the process exits, not
        // left suspended on its timer for the leak check at exit to find.
        for (auto& [nome, passo] : bandeja_ligacao::passosAntesDeSair())
            if (std::string_view(nome) == "mensagens") apoio::aguardar(passo());
        EXPECT_TRUE(apoio::girarAte([] { return !servicos_ui::mensagensEstado().recebendo(); }, kLimite));
        if (janela) delete janela.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!servico.isEmpty()) try {
                CofreKeychain cofre(servico);
                for (const ProviderProfile& p : AppState::instance().provedores().provedores())
                    apoio::aguardar(cofre.apagar(u"apikey_"_qs + p.id));
            } catch (...) {
            }
        apoio::refazerBandeja();
        apoio::refazerDiagnosticos();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        refazerParteDaRaiz<StatusDasConversas>();
        servicos::updater().trabalhoEmCurso = nullptr;
        apoio::reiniciarBanco();
        partes_da_plataforma::refazerInstanciaUnicaParaTeste();
        objetos_da_janela::daRaiz().refazerDeepLinksParaTeste();
        qputenv("XDG_RUNTIME_DIR", runtimeAntes);
    }
    // The start of one side's process: its own vault service, a fresh program.
    void comecarPessoa() {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty(kRaiz)) << "run by its suite's parent test only";
        servico = qEnvironmentVariable(kCofre);
        novoProcesso(servico);
    }

    QTemporaryDir execucao;
    QByteArray runtimeAntes;
    QString servico;
    QPointer<QWidget> janela;
};

} // namespace ponta_a_ponta
