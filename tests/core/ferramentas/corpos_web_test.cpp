// The browser and device tools through the real executor: the browser hooks as the main
// window installs them (stood in here by plain functions), opening with this computer's
// applications through the desktop opener seam, and the device controls, which this
// desktop does not have.

#include "core/ferramentas/corpos_web.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/executor_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/documentos/servidor_previa.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"

#include "core/projetos/casa_lumora.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs the tools through the executor with the outside world replaced. pessoa takes queued answers
// and lists the questions asked, and abertos lists the addresses handed to the desktop opener.
// Comparing the sizes of these lists before and after a call shows whether a refusal came before
// the question or before the opening.
class CorposDaWeb : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        apoio::aguardar(servicos::servidorPrevia().encerrar());
        pessoa.instalar();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        escrever(u"index.html"_s, "<h1>oi</h1>");
        escrever(u"notas.pdf"_s, "%PDF-1.4");
        // The opener keeps a pointer to this fixture. TearDown has to put the desktop opener back
        // before the fixture is destroyed, or a later opening would write to a dead object.
        apoio::abrirCom([this](const QUrl& url) {
            abertos << url;
            return abrirResponde;
        });
    }
    void TearDown() override {
        apoio::abrirPeloDesktop();
        apoio::aguardar(servicos::servidorPrevia().encerrar());
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // Returns void because a failed ASSERT leaves the function with a plain return. That ends this
    // helper, not the calling test. The file is flushed and closed when f goes out of scope.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QFile f(raiz + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An absent p means the fixture's own project, so this helper cannot express a call without a
    // project. It blocks until the tool finishes, which rules it out where a test must move the
    // clock meanwhile.
    Acao rodar(const QString& nome, const Json& argumentos, std::optional<Projeto> p = std::nullopt) {
        OpcoesDaChamada o;
        o.projeto = p ? p : std::optional(projeto);
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, o));
    }
    // Tests assign browser hooks to this executor, and those hooks capture test locals by
    // reference. Nothing may call them once the test body has ended.
    static Ferramentas& f() { return apoio::executorDeTeste(); }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    QList<QUrl> abertos;
    bool abrirResponde = true;
};

TEST_F(CorposDaWeb, ReadingAndCapturingTheOpenTabAskTheBrowserDoor) {
    // Without a connected browser.
    pessoa.respostas = {true, true};
    // The question comes before the check for a connected browser: both calls fail, yet both
    // questions are recorded below.
    Acao a = rodar(u"ver_navegador_aberto"_s, Json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, u"Não há uma página aberta no navegador desta conversa."_s);
    a = rodar(u"capturar_navegador"_s, Json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Não capturou o navegador"_s);
    EXPECT_EQ(a.saida, u"Não há extensão Lumora conectada a uma aba autorizada."_s);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"ler a aba aberta no navegador"_s);
    EXPECT_EQ(pessoa.perguntas[1].texto, u"capturar a aba aberta no navegador"_s);

    QString conversaLida;
    // conversaLida records which conversation reached the hook. Once cleared, it also shows that a
    // refused call did not reach the hook at all.
    f().lerAbaAtiva = [&](QString conversa) -> QCoro::Task<std::optional<QString>> {
        conversaLida = conversa;
        co_return QString(u"{\"title\":\"Loja\",\"text\":\"Ofertas\"}"_s);
    };
    // Real JPEG data is used for both files, so the outside one is a readable picture and can be
    // turned down just for its place.
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    // The capture is kept where the program keeps pictures; a path elsewhere, or a link there to
    // elsewhere, is never read.
    const QString imagens = casa_lumora::pastaLocalDaBiblioteca(u"imagens"_s);
    QDir().mkpath(imagens);
    const QString jpeg = imagens + u"/aba.jpg"_s;
    imagem.save(jpeg, "JPEG");
    const QString fora = raiz + u"/fora.jpg"_s;
    imagem.save(fora, "JPEG");
    // The link's own path lies inside the pictures folder and its target outside. A check on the
    // path text alone would accept it, so this case needs the link to be resolved.
    ASSERT_TRUE(QFile::link(fora, imagens + u"/elo.jpg"_s));
    QString capturada = jpeg;
    // capturada is captured by reference, so assigning to it changes the path the next capture
    // reports without installing the hook again.
    f().capturarAbaAtiva = [&]() -> QCoro::Task<std::optional<QString>> {
        co_return QString::fromUtf8(json::bytes(
            Json{{"path", json::utf8(capturada)}, {"bytes", 100}, {"url", "https://loja.exemplo.com/"}}));
    };
    for (const QString& alheia : QStringList{fora, imagens + u"/elo.jpg"_s}) {
        SCOPED_TRACE(alheia.toStdString());
        capturada = alheia;
        pessoa.respostas = {true};
        const Acao recusada = rodar(u"capturar_navegador"_s, Json::object());
        EXPECT_TRUE(recusada.imagens.isEmpty());
    }
    // Removes the link itself; the picture it points to stays.
    QFile::remove(imagens + u"/elo.jpg"_s);
    capturada = jpeg;
    // The answers are used in order: reading allowed, capturing allowed, and the last reading
    // refused.
    pessoa.respostas = {true, true, false};
    a = rodar(u"ver_navegador_aberto"_s, Json::object());
    EXPECT_TRUE(a.ok);
    // The hook receives the conversation id that rodar passes to the executor.
    EXPECT_EQ(conversaLida, u"c1"_s);
    EXPECT_EQ(a.rotulo, u"Leu a aba aberta"_s);
    EXPECT_EQ(a.detalhe, u"Navegador conectado ao Lumora"_s);
    a = rodar(u"capturar_navegador"_s, Json::object());
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.saida, u"Print da aba ativa anexado abaixo."_s);
    EXPECT_EQ(a.detalhe, u"https://loja.exemplo.com/"_s);
    ASSERT_EQ(a.imagens.size(), 1);
    EXPECT_EQ(a.imagens[0].mime, u"image/jpeg"_s);
    // Refused: nothing is read.
    conversaLida.clear();
    a = rodar(u"ver_navegador_aberto"_s, Json::object());
    EXPECT_EQ(a.saida, u"Sem permissão para ver_navegador_aberto. Navegador integrado: recusado."_s);
    EXPECT_TRUE(conversaLida.isEmpty());
}

TEST_F(CorposDaWeb, ActingOpensProjectFilesThroughThePreviewAndReportsTheExtensionsAnswer) {
    pessoa.respostas = {true};
    Acao a = rodar(u"agir_no_navegador"_s, Json{{"acao", "click"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Navegador não conectado"_s);
    EXPECT_EQ(a.saida, u"Conecte a extensão Lumora no Chrome, Edge ou Safari."_s);

    // Keeps each action and its arguments as the extension would get them, so the address sent can
    // be compared with the one reported to the person.
    QList<std::pair<QString, Json>> pedidos;
    QString resposta = u"Ação concluída."_s;
    f().agirNoNavegador = [&](QString acao, Json argumentos) -> QCoro::Task<QString> {
        pedidos << std::pair{acao, argumentos};
        co_return QString(resposta);
    };
    pessoa.respostas = {true, true, true};
    a = rodar(u"agir_no_navegador"_s, Json{{"acao", "open_url"}, {"url", "index.html"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Abriu index.html no navegador"_s);
    EXPECT_EQ(a.saida, u"Aberto no navegador conectado por um endereço local do Lumora (sem file://): "_s +
                           raiz + u"/index.html"_s);
    EXPECT_EQ(a.detalhe, raiz + u"/index.html"_s);
    ASSERT_EQ(pedidos.size(), 1);
    const QUrl enviado(json::qs(pedidos[0].second["url"]));
    EXPECT_EQ(enviado.scheme(), u"http"_s);
    EXPECT_EQ(enviado.host(), u"127.0.0.1"_s);

    // The hook answers with plain text and no status, so the tool has to tell success from failure
    // by the wording. This sentence yields a failed result, while "Ação concluída." above yielded
    // a good one.
    resposta = u"Não foi possível agir no navegador: seletor não encontrado"_s;
    a = rodar(u"agir_no_navegador"_s, Json{{"acao", "click"}, {"selector", "#x"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Falhou no navegador"_s);
    EXPECT_EQ(a.saida, resposta);
    EXPECT_EQ(a.detalhe, u"click"_s);

    // A failed preparation is the result; the extension hears nothing, and the person is asked
    // nothing, since no address would open.
    const qsizetype perguntas = pessoa.perguntas.size();
    a = rodar(u"agir_no_navegador"_s, Json{{"acao", "open_url"}, {"url", "about:blank"}});
    EXPECT_EQ(a.rotulo, u"Endereço vazio"_s);
    // The two requests are the earlier index.html and the failed click; about:blank added none.
    EXPECT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pessoa.perguntas.size(), perguntas);
    EXPECT_EQ(pessoa.perguntas.back().texto, u"click na aba aberta do navegador"_s);

    // Without an action the call ends with a message that asks for one.
    a = rodar(u"agir_no_navegador"_s, Json::object());
    EXPECT_TRUE(a.saida.endsWith(u"Informe a ação."_s)) << a.saida.toStdString();
}

// The question names the address that will open (and says a PHP preview runs the project's
// code); "always" covers the same action on the same site, never another site or action.
TEST_F(CorposDaWeb, OpeningAnAddressAsksWithItAndAlwaysCoversOnlyThatSite) {
    // A machine without PHP fails here at once, instead of later at a wait that could not finish.
    ASSERT_FALSE(QStandardPaths::findExecutable(u"php"_s).isEmpty()) << "php-cli is part of the test machine";
    escrever(u"app.php"_s, "<?php echo 1;");
    QList<QString> enviados;
    f().agirNoNavegador = [&](QString, Json argumentos) -> QCoro::Task<QString> {
        enviados << json::qs(argumentos["url"]);
        co_return QString(u"Ação concluída."_s);
    };
    // One answer is queued for the first address. The cases in the loop below get none and come
    // back refused.
    pessoa.respostas = {true};
    ASSERT_TRUE(
        rodar(u"agir_no_navegador"_s, Json{{"acao", "open_url"}, {"url", "https://loja.exemplo.com/a?b=1"}})
            .ok);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    const QString primeira = pessoa.perguntas[0].texto;
    EXPECT_TRUE(primeira.contains(u"https://loja.exemplo.com/a?b=1"_s)) << primeira;
    // The text remembered is the question exactly as it was asked, with its full address. The call
    // to /outra then passes without a question, so the match is on action and site, not on path or
    // query.
    aguardar(p().lembrarSempre(Zona{}, Capacidade::navegador, primeira));

    // The same site again: remembered.
    ASSERT_TRUE(
        rodar(u"agir_no_navegador"_s, Json{{"acao", "open_url"}, {"url", "https://loja.exemplo.com/outra"}})
            .ok);
    EXPECT_EQ(pessoa.perguntas.size(), 1);
    // Another host, another port, another scheme and another action are asked, and refused here.
    const struct {
        const char* nome;
        Json argumentos;
        const char* mostrado;
    } casos[] = {
        {"another host", Json{{"acao", "open_url"}, {"url", "https://banco.exemplo.com/"}},
         "https://banco.exemplo.com/"},
        {"another port", Json{{"acao", "open_url"}, {"url", "https://loja.exemplo.com:8443/a"}},
         "https://loja.exemplo.com:8443/a"},
        {"another scheme", Json{{"acao", "open_url"}, {"url", "http://loja.exemplo.com/a"}},
         "http://loja.exemplo.com/a"},
        {"another action", Json{{"acao", "click"}, {"selector", "#comprar"}}, "click"},
    };
    // Each case must add exactly one question and no sent address. Port 8443 differs from the
    // https default, and http differs from https on the same host, so neither falls under the
    // remembered site.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const qsizetype antes = pessoa.perguntas.size();
        const qsizetype abertosAntes = enviados.size();
        const Acao a = rodar(u"agir_no_navegador"_s, caso.argumentos);
        EXPECT_FALSE(a.ok);
        ASSERT_EQ(pessoa.perguntas.size(), antes + 1);
        EXPECT_TRUE(pessoa.perguntas.back().texto.contains(QString::fromUtf8(caso.mostrado)))
            << pessoa.perguntas.back().texto;
        EXPECT_EQ(enviados.size(), abertosAntes);
    }

    // A PHP file of the project: the preview's own address, and what opening it does. (PHP's
    // start is awaited in steps of this fixture's manual clock.) PHP starts only once this
    // computer's command door let it, asked before the browser's.
    pessoa.respostas = {true, true};
    // With the terminal set to ask, starting PHP needs its own answer. The two queued answers
    // therefore go to the command first and to the browser second.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    const qsizetype perguntasAntes = pessoa.perguntas.size();
    OpcoesDaChamada o;
    o.projeto = projeto;
    // The task is started without waiting for it, because rodar would block while the server's
    // start waits on a clock that this test has to move.
    QCoro::Task<Acao> abrindo = apoio::executorDeTeste().executar(
        Zona{}, u"agir_no_navegador"_s, Json{{"acao", "open_url"}, {"url", "app.php"}}, u"c1"_s, o);
    // Each check of the condition moves the manual clock by 100 and then looks at the task. The
    // last argument bounds the wait, so a start that does not finish fails the test instead of
    // hanging it.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            relogio::RelogioManual::atual()->avancar(100);
            return abrindo.isReady();
        },
        30'000));
    // A QCoro task can be moved but not copied, so it is handed over to aguardar.
    const Acao php = aguardar(std::move(abrindo));
    ASSERT_TRUE(php.ok) << php.saida;
    ASSERT_EQ(pessoa.perguntas.size(), perguntasAntes + 2);
    EXPECT_TRUE(pessoa.perguntas.at(perguntasAntes).texto.startsWith(u"php -S 127.0.0.1 -t "_s))
        << pessoa.perguntas.at(perguntasAntes).texto;
    // The second question contains the very address sent to the extension. That address belongs to
    // the running preview, so the server has to be up before the browser question can be worded.
    const QString texto = pessoa.perguntas.back().texto;
    ASSERT_FALSE(enviados.isEmpty());
    EXPECT_TRUE(texto.contains(enviados.last())) << texto;
    EXPECT_TRUE(enviados.last().startsWith(u"http://127.0.0.1:"_s)) << enviados.last();
    EXPECT_TRUE(texto.contains(u"o código PHP do projeto roda neste computador"_s)) << texto;
}

TEST_F(CorposDaWeb, OpeningWithTheDefaultApplicationIsFencedAndAsked) {
    // A page is prepared, not opened, and nothing is asked.
    Acao a = rodar(u"abrir_no_aparelho"_s, Json{{"alvo", "index.html"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Prévia pronta: index.html"_s);
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
    EXPECT_TRUE(abertos.isEmpty());

    // One answer serves the PDF and the other the web address further down. None is left for the
    // refusals.
    pessoa.respostas = {true, true};
    a = rodar(u"abrir_no_aparelho"_s, Json{{"alvo", "notas.pdf"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Abriu notas.pdf"_s);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::aplicativos);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"abrir "_s + raiz + u"/notas.pdf"_s);
    // value(0) gives an empty address when the list is empty, so a missing opening shows up as a
    // failed comparison and not as an access out of range.
    EXPECT_EQ(abertos.value(0), QUrl::fromLocalFile(raiz + u"/notas.pdf"_s));

    // Permission is granted here and the opener itself reports failure. The label uses the last
    // part of the address, "doc", while the output gives the address in full.
    abrirResponde = false;
    a = rodar(u"abrir_no_aparelho"_s, Json{{"alvo", "https://www.exemplo.com/doc"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Não abriu doc"_s);
    EXPECT_EQ(a.saida,
              u"O sistema não encontrou um aplicativo capaz de abrir: https://www.exemplo.com/doc"_s);

    // Refused before anything is asked or opened.
    escrever(u"rodar.sh"_s, "#!/bin/sh\n");
    escrever(u"atalho.desktop"_s, "[Desktop Entry]\n");
    // Paths that leave the project: an absolute one elsewhere, "..", a link out, a link to nothing.
    QTemporaryDir fora;
    const QString foraReal = QFileInfo(fora.path()).canonicalFilePath();
    {
        // The inner block closes the file before the links to it are made. It must exist, so that
        // leaving the project is the reason for refusal and not a missing file.
        QFile doc(foraReal + u"/relatorio.pdf"_s);
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(foraReal + u"/relatorio.pdf"_s, raiz + u"/link.pdf"_s));
    // A link to nothing has no canonical path to compare. It must be refused as outside the
    // project, unlike falta.pdf below, which is a plain missing file.
    ASSERT_TRUE(QFile::link(foraReal + u"/sumiu.pdf"_s, raiz + u"/quebrado.pdf"_s));
    const QString dentro = u"A operação precisa ficar dentro do projeto."_s;
    // The copy keeps the local folder, where notas.pdf does exist, so the refusal depends on the
    // project being remote.
    Projeto remoto = projeto;
    remoto.onde = u"ssh"_s;
    // Each row holds the arguments, an optional project to use instead of the fixture's, and the
    // end of the expected message. The ".." row works because both temporary folders are created
    // side by side: going up once and into the other folder reaches an existing file.
    const QList<std::tuple<Json, std::optional<Projeto>, QString>> recusas = {
        {Json{{"alvo", "http://localhost:3000/"}}, std::nullopt, u"Não abro endereços da rede interna."_s},
        {Json{{"alvo", "falta.pdf"}}, std::nullopt, u"Arquivo não encontrado: "_s + raiz + u"/falta.pdf"_s},
        {Json{{"alvo", "rodar.sh"}}, std::nullopt,
         u"Não abro programas nem scripts pelo aplicativo padrão: "_s + raiz + u"/rodar.sh"_s},
        {Json{{"alvo", "atalho.desktop"}}, std::nullopt,
         u"Não abro programas nem scripts pelo aplicativo padrão: "_s + raiz + u"/atalho.desktop"_s},
        {Json{{"alvo", "notas.pdf"}}, remoto,
         u"Arquivo remoto não pode ser aberto por um aplicativo deste aparelho. Baixe-o primeiro."_s},
        {Json::object(), std::nullopt, u"Informe o link ou arquivo a abrir."_s},
        {Json{{"alvo", json::utf8(foraReal + u"/relatorio.pdf"_s)}}, std::nullopt, dentro},
        {Json{{"alvo", json::utf8(u"../"_s + QFileInfo(foraReal).fileName() + u"/relatorio.pdf"_s)}},
         std::nullopt, dentro},
        {Json{{"alvo", "link.pdf"}}, std::nullopt, dentro},
        {Json{{"alvo", "quebrado.pdf"}}, std::nullopt, dentro},
    };
    const qsizetype perguntas = pessoa.perguntas.size();
    const qsizetype abertura = abertos.size();
    for (const auto& [argumentos, p, texto] : recusas) {
        SCOPED_TRACE(json::texto(argumentos).toStdString());
        a = rodar(u"abrir_no_aparelho"_s, argumentos, p);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.endsWith(texto)) << a.saida.toStdString();
    }
    // Equal sizes after all rows show that each refusal came before the question and before the
    // opener.
    EXPECT_EQ(pessoa.perguntas.size(), perguntas);
    EXPECT_EQ(abertos.size(), abertura);
}

TEST_F(CorposDaWeb, DeviceControlsCheckTheirActionBeforeAskingAndThisDesktopHasNone) {
    // "DIGITAR" is answered as "digitar", so the action is compared without regard to case. Two
    // spaces count as no text, and 8'001 letters are one more than the limit of 8 mil.
    const QList<std::pair<Json, QString>> recusas = {
        {Json{{"acao", "voar"}}, u"Ação de aparelho desconhecida: voar"_s},
        {Json{{"acao", "DIGITAR"}, {"texto", "  "}}, u"digitar precisa do campo texto."_s},
        {Json{{"acao", "digitar"}, {"texto", json::utf8(QString(8'001, u'a'))}},
         u"O texto passa do limite de 8 mil caracteres."_s},
    };
    for (const auto& [argumentos, texto] : recusas) {
        const Acao a = rodar(u"controlar_aparelho"_s, argumentos);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.endsWith(texto)) << a.saida.toStdString();
    }
    // The arguments are checked before the permission, so a malformed call does not bother the
    // person.
    EXPECT_TRUE(pessoa.perguntas.isEmpty());

    // The door is shut by default; once it asks, the integration is what fails.
    aguardar(p().definir(Zona{}, Capacidade::controleAparelho, Permissao::perguntar));
    pessoa.respostas = {true, true};
    // The question shows the action in lower case and the text with its whitespace collapsed: "
    // olá \n  mundo " becomes "olá mundo", so a line break cannot split what the person reads.
    Acao a = rodar(u"controlar_aparelho"_s, Json{{"acao", "Digitar"}, {"texto", " olá \n  mundo "}});
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::controleAparelho);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"digitar: olá mundo"_s);
    // The permission was granted, so this failure comes from the step after it: no native control
    // is loaded.
    EXPECT_TRUE(a.saida.endsWith(u"A integração nativa de controle não foi carregada."_s))
        << a.saida.toStdString();
    a = rodar(u"ver_aparelho"_s, Json::object());
    EXPECT_EQ(pessoa.perguntas[1].texto, u"ler os controles visíveis da tela"_s);
    EXPECT_TRUE(a.saida.endsWith(u"A integração nativa de controle não foi carregada."_s))
        << a.saida.toStdString();
}

} // namespace
