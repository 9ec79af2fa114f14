// The local capture: its fence, the browser candidates, and runs of small fake browsers
// (sh scripts given through LUMORA_NAVEGADOR) that write a picture, fail, or hang, on the
// manual clock; then the tool through the real executor on a real project.

#include "core/ferramentas/captura_local.h"

#include "apoio/executor_de_teste.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// A fake browser: records its arguments, then runs `corpo` with $saida set to the picture
// path it was given and $png to a real picture it may copy there. It marks that it has
// started and, on its way out, that it has ended.
class NavegadorFalso {
public:
    // The 40x30 size returns in the checks below: as the width of the decoded picture, and as
    // "(40x30)" in the text of the tool.
    NavegadorFalso() {
        QImage imagem(40, 30, QImage::Format_RGB32);
        imagem.fill(Qt::darkCyan);
        imagem.save(_pasta.filePath(u"modelo.png"_s));
    }
    // Writes to the same path on each call, so the last body given is what runs and an earlier
    // path returned from here stays good.
    QString criar(const QByteArray& corpo) {
        const QString caminho = _pasta.filePath(u"navegador"_s);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        // The order matters: the trap is set before the start mark, and the arguments are recorded
        // before the body, which may exit early. The trap leaves the end mark on a plain end and
        // on "exit 2" alike, but not once exec has replaced the shell. Paths stand in single
        // quotes, so they must not contain one.
        f.write("#!/bin/sh\ntrap \"touch '" + fim().toUtf8() + "'\" EXIT\ntouch '" + inicio().toUtf8() +
                "'\nfor a in \"$@\"; do case \"$a\" in --screenshot=*) saida=\"${a#--screenshot=}\";; esac; done\n"
                "printf '%s\\n' \"$@\" > '" +
                argumentosArquivo().toUtf8() + "'\npng='" + _pasta.filePath(u"modelo.png"_s).toUtf8() + "'\n" +
                corpo + "\n");
        // Must come before the run: it flushes the text, and Linux refuses to start a file that is
        // still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return caminho;
    }
    // One argument per line. Skipping empty parts removes the piece after the last line break, but
    // would also hide an empty argument. The list is empty if no browser has run yet.
    QStringList argumentos() const {
        QFile f(argumentosArquivo());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString inicio() const { return _pasta.filePath(u"comecou"_s); }
    QString fim() const { return _pasta.filePath(u"terminou"_s); }
    // Needed before each run, or comRelogio would find the marks of the previous one and move the
    // clock too early. The recorded arguments stay until the next script overwrites them.
    void esquecer() const {
        QFile::remove(inicio());
        QFile::remove(fim());
    }

private:
    QString argumentosArquivo() const { return _pasta.filePath(u"argumentos"_s); }
    QTemporaryDir _pasta;
};

// Runs a capture to its end. The manual clock moves only once `marca` exists (the fake
// browser has ended, or for a hung one has started), in steps paced on real time, so the
// browser's limit never fires while a loaded machine is still delivering its end.
template <typename T> T comRelogio(QCoro::Task<T> tarefa, const QString& marca) {
    std::optional<T> valor;
    // The inner task is passed by value, so it lives in the coroutine's frame, and the lambda
    // captures nothing that could go away. The result goes to valor, declared earlier and so
    // destroyed later.
    auto envolta = [](QCoro::Task<T> t, std::optional<T>& v) -> QCoro::Task<> { v = co_await std::move(t); };
    auto emCurso = envolta(std::move(tarefa), valor);
    QElapsedTimer passo;
    passo.start();
    const bool fim = apoio::girarAte([&] {
        if (valor) return true;
        // Every 20 ms of real time move the clock by 250 ms at most. A limit of 45 s thus takes
        // 180 steps, about 3.6 s of real time.
        if (QFile::exists(marca) && passo.elapsed() >= 20) {
            relogio::RelogioManual::atual()->avancar(250);
            passo.restart();
        }
        return false;
    });
    EXPECT_TRUE(fim);
    // If the task did not end, the failure is already recorded and the caller goes on with an
    // empty value.
    return valor.value_or(T{});
}

// Lists files and folders alike, so an empty list means that the capture removed its whole working
// folder.
QStringList capturasRestantes(const QString& temporaria) {
    return QDir(temporaria).entryList({u"lumora_captura_*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

TEST(CercaDeCapturaLocal, TakesOnlyThisComputersPagesAndProjectFiles) {
    QTemporaryDir pasta;
    const QString projeto = QFileInfo(pasta.path()).canonicalFilePath();
    // These two stand for the check of permitted folders. With "nada", even a page of the project
    // must be refused.
    const auto tudo = [](const QString&) { return true; };
    const auto nada = [](const QString&) { return false; };
    const QString pagina = u"file://"_s + projeto + u"/index.html"_s;
    // An empty "pasta" means that no local project is open, and an empty "recusa" that the address
    // is accepted.
    struct Caso {
        QString endereco;
        std::function<bool(const QString&)> cerca;
        std::optional<QString> pasta;
        std::optional<QString> recusa;
    };
    const QList<Caso> casos = {
        {u"https://127.0.0.1:8443/app"_s, tudo, {}, std::nullopt},
        {u"http://localhost:5173/"_s, tudo, {}, std::nullopt},
        {u"http://[::1]:3000/"_s, tudo, {}, std::nullopt},
        {u"http://0.0.0.0:8000/"_s, tudo, {}, std::nullopt},
        {u"https://eu@127.0.0.1:8443/app"_s, tudo, {}, u"Endereço com usuário/senha na URL não é aceito."_s},
        {u"https://www.exemplo.com/"_s,
         tudo,
         {},
         u"Só capturo páginas deste aparelho (localhost, 127.0.0.1, [::1] ou "
         u"0.0.0.0). Para um site da internet use ler_pagina."_s},
        {u"ftp://localhost/"_s,
         tudo,
         {},
         u"Só capturo http(s) local ou file:// do projeto. Este é \"ftp\"."_s},
        {u"localhost:3000"_s,
         tudo,
         {},
         u"Só capturo http(s) local ou file:// do projeto. Este é \"localhost\"."_s},
        {u"/sem/esquema"_s, tudo, {}, u"Endereço inválido. Use algo como http://localhost:3000/"_s},
        {u"file://servidor/x.html"_s, tudo, projeto,
         u"Arquivo de outra máquina (file://servidor) não é aberto."_s},
        {u"file://localhost"_s + projeto + u"/index.html"_s, tudo, projeto, std::nullopt},
        {pagina, tudo, std::nullopt, u"file:// só vale para arquivo dentro do projeto local aberto."_s},
        {pagina + u"?x=1"_s, tudo, projeto, u"Caminho de arquivo inválido."_s},
        {u"file:///etc/passwd"_s, tudo, projeto,
         u"Esse arquivo está fora da pasta do projeto: /etc/passwd"_s},
        {u"file://"_s + projeto + u"/../x.html"_s, tudo, projeto,
         u"Esse arquivo está fora da pasta do projeto: "_s + QFileInfo(projeto).path() + u"/x.html"_s},
        {pagina, nada, projeto, u"Fora das pastas permitidas: "_s + projeto + u"/index.html"_s},
        {pagina, tudo, projeto, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.endereco.toStdString());
        EXPECT_EQ(CercaDeCapturaLocal::recusa(c.endereco, c.cerca, c.pasta), c.recusa);
    }
}

TEST(CapturaLocal, TriesTheChosenBrowserFirstThenBundlesThenThePath) {
    // The environment is handed in as a map, so the result does not depend on the machine. The
    // blanks around the chosen path are trimmed, and the blank entry in PATH gives no candidate.
    const QStringList lista = CapturaLocal::candidatos({{u"LUMORA_NAVEGADOR"_s, u" /opt/meu/chrome "_s},
                                                        {u"HOME"_s, u"/home/ana"_s},
                                                        {u"PATH"_s, u"/usr/bin: :/bin"_s}});
    // One chosen browser, eight bundle paths, then two PATH folders with four names each: /usr/bin
    // fills 9 to 12 and /bin fills 13 to 16.
    ASSERT_EQ(lista.size(), 1 + 8 + 8);
    EXPECT_EQ(lista[0], u"/opt/meu/chrome"_s);
    EXPECT_EQ(lista[1], u"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"_s);
    EXPECT_EQ(lista[2], u"/home/ana/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"_s);
    EXPECT_EQ(lista[9], u"/usr/bin/google-chrome"_s);
    EXPECT_EQ(lista[10], u"/usr/bin/chromium"_s);
    EXPECT_EQ(lista[16], u"/bin/brave-browser"_s);
    // The spelling "Path" is accepted too. With no chosen browser the bundles lead the list.
    EXPECT_EQ(CapturaLocal::candidatos({{u"Path"_s, u"/x"_s}}).first(),
              u"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome"_s);
    EXPECT_EQ(CapturaLocal::candidatos({{u"Path"_s, u"/x"_s}}).last(), u"/x/brave-browser"_s);
    // Keeps the last six lines, so 1 and 2 fall away from eight; a shorter text stays as it is.
    EXPECT_EQ(CapturaLocal::ultimasLinhasParaTeste(u"1\n2\n3\n4\n5\n6\n7\n8"_s), u"3\n4\n5\n6\n7\n8"_s);
    EXPECT_EQ(CapturaLocal::ultimasLinhasParaTeste(u"só"_s), u"só"_s);
}

class Captura : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        antigo = qgetenv("TMPDIR");
        // Temporary folders are now created inside a folder of this fixture, so whatever a capture
        // leaves behind can be found there.
        qputenv("TMPDIR", temporaria.path().toUtf8());
    }
    void TearDown() override {
        qputenv("TMPDIR", antigo);
        relogio::RelogioManual::desinstalar();
    }
    // "trava" selects the mark that lets the clock move: the end of the script normally, its start
    // for a script that will not end by itself.
    CapturaDePagina capturar(const QString& navegador, qint64 espera = 0, bool trava = false) {
        falso.esquecer();
        // The blanks around the address are deliberate; the browser must receive it without them.
        return comRelogio(CapturaLocal::capturar(navegador, u" http://localhost:5173/ "_s, 1280, 800, espera),
                          trava ? falso.inicio() : falso.fim());
    }
    QTemporaryDir temporaria;
    QByteArray antigo;
    NavegadorFalso falso;
};

TEST_F(Captura, RunsTheBrowserHeadlessWithAThrowAwayProfileAndLeavesNothing) {
    const CapturaDePagina c = capturar(falso.criar("cp \"$png\" \"$saida\""));
    ASSERT_TRUE(c.bytes.has_value()) << c.erro.value_or(QString()).toStdString();
    EXPECT_TRUE(QImage::fromData(*c.bytes).width() == 40);
    const QStringList a = falso.argumentos();
    // Nine fixed switches, then profile, picture path, window size, scale and address make 14.
    // With a wait of 0 there is no time budget among them.
    ASSERT_EQ(a.size(), 14);
    EXPECT_EQ(a.mid(0, 9),
              (QStringList{u"--headless=new"_s, u"--disable-gpu"_s, u"--hide-scrollbars"_s,
                           u"--no-first-run"_s, u"--no-default-browser-check"_s, u"--disable-extensions"_s,
                           u"--disable-sync"_s, u"--disable-background-networking"_s, u"--mute-audio"_s}));
    // The profile lies inside the capture's own folder, so it disappears together with the picture
    // and does not touch the user's browser profile.
    EXPECT_TRUE(a[9].startsWith(u"--user-data-dir="_s + temporaria.path() + u"/lumora_captura_"_s) &&
                a[9].endsWith(u"/perfil"_s))
        << a[9].toStdString();
    EXPECT_TRUE(a[10].startsWith(u"--screenshot="_s) && a[10].endsWith(u"/pagina.png"_s));
    EXPECT_EQ(a[11], u"--window-size=1280,800"_s);
    EXPECT_EQ(a[12], u"--force-device-scale-factor=1"_s);
    EXPECT_EQ(a[13], u"http://localhost:5173/"_s);
    EXPECT_FALSE(a.contains(u"--no-sandbox"_s));
    EXPECT_TRUE(capturasRestantes(temporaria.path()).isEmpty());

    // A wait of 20,000 ms is asked for, and the browser is given the upper limit of 15,000.
    capturar(falso.criar("cp \"$png\" \"$saida\""), 20'000);
    EXPECT_TRUE(falso.argumentos().contains(u"--virtual-time-budget=15000"_s));
}

TEST_F(Captura, APictureCountsWhateverTheExitCodeAndFailuresQuoteTheBrowser) {
    // The picture is there although the code is 3, so the capture counts and no error is set.
    CapturaDePagina c = capturar(falso.criar("cp \"$png\" \"$saida\"; exit 3"));
    EXPECT_TRUE(c.bytes.has_value());
    EXPECT_FALSE(c.erro.has_value());

    // Nine lines go to the error output. The message keeps the last six, which are "linha 4" to
    // "linha 8" and the sandbox line.
    c = capturar(
        falso.criar("for i in 1 2 3 4 5 6 7 8; do echo linha $i >&2; done; echo 'No usable sandbox!' >&2; "
                    "exit 2"));
    EXPECT_FALSE(c.bytes.has_value());
    EXPECT_EQ(
        c.erro,
        u"O navegador saiu com código 2 sem gerar o print.\nlinha 4\nlinha 5\nlinha 6\nlinha 7\nlinha 8\n"
        u"No usable sandbox!"_s);
    // Set from what the browser wrote, so a caller can tell this cause from other failures.
    EXPECT_TRUE(c.sandboxIndisponivel);

    // With nothing written, the sentence stands alone, without an empty line after it.
    c = capturar(falso.criar("exit 0"));
    EXPECT_EQ(c.erro, u"O navegador saiu com código 0 sem gerar o print."_s);
    EXPECT_TRUE(capturasRestantes(temporaria.path()).isEmpty());

    // Awaited directly: no script starts, so no mark would ever appear for comRelogio to move the
    // clock.
    c = aguardar(
        CapturaLocal::capturar(temporaria.path() + u"/nao-existe"_s, u"http://localhost/"_s, 1280, 800, 0));
    ASSERT_TRUE(c.erro.has_value());
    EXPECT_TRUE(c.erro->startsWith(u"Não consegui iniciar "_s + temporaria.path() + u"/nao-existe: "_s))
        << c.erro->toStdString();
}

TEST_F(Captura, AHungBrowserIsKilledAfterItsTimeAndItsFolderIsGone) {
    // exec puts sleep in the place of the shell, so ending the process ends the sleep too and
    // leaves no child. The trap is lost with the shell, hence the clock must follow the start
    // mark.
    const CapturaDePagina c = capturar(falso.criar("exec sleep 120"), 15'000, true);
    EXPECT_FALSE(c.bytes.has_value());
    EXPECT_EQ(
        c.erro,
        u"O navegador não terminou em 45s e não gerou o print. Confira se o servidor local está no ar."_s);
    EXPECT_TRUE(capturasRestantes(temporaria.path()).isEmpty());
}

// Runs the tool by its name through the executor, with a person who answers the permission
// questions and the fake browser named in the environment.
class FerramentaDeCaptura : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        pessoa.instalar();
        // The refusals quote resolved paths, so the expected texts must be built from the resolved
        // folder.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        QFile f(raiz + u"/index.html"_s);
        f.open(QIODevice::WriteOnly);
        f.write("<h1>oi</h1>");
        f.close();
        antigo = qgetenv("LUMORA_NAVEGADOR");
        // The browser named here comes first among the candidates, so a real one installed on the
        // machine is not used.
        qputenv("LUMORA_NAVEGADOR", falso.criar("cp \"$png\" \"$saida\"").toUtf8());
    }
    void TearDown() override {
        qputenv("LUMORA_NAVEGADOR", antigo);
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    Acao rodar(const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        falso.esquecer();
        // A refused call starts no browser and leaves no mark. Its task must therefore end without
        // any movement of the clock.
        return comRelogio(
            apoio::executorDeTeste().executar(Zona{}, u"capturar_pagina_local"_s, argumentos, u"c1"_s, o),
            falso.fim());
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    NavegadorFalso falso;
    QByteArray antigo;
};

TEST_F(FerramentaDeCaptura, AttachesThePictureOfAProjectPageOrALocalServer) {
    pessoa.respostas = {true, true};
    const QString url = u"file://"_s + raiz + u"/index.html"_s;
    // A width of 100 is raised to 320, and the height that is not given becomes 800, as the window
    // size below shows.
    Acao a = rodar(Json{{"url", json::utf8(url)}, {"largura", 100}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // One question for one capture, asked under the capability for applications and with the whole
    // address in its text.
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::aplicativos);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"capturar página local: "_s + url);
    EXPECT_EQ(a.rotulo, u"Capturou index.html"_s);
    EXPECT_EQ(a.saida, u"Print de "_s + url + u" em 320x800 anexado abaixo (40x30)."_s);
    EXPECT_EQ(a.imagens.size(), 1);
    EXPECT_TRUE(falso.argumentos().contains(u"--window-size=320,800"_s));
    // Without "esperar_ms" the switch is left out, instead of being sent with 0.
    EXPECT_FALSE(falso.argumentos().join(u' ').contains(u"--virtual-time-budget"_s));

    // The width may also come as a text: "5000" is read as a number and lowered to 3840. For a
    // server the label shows host and port, for a file its name.
    a = rodar(Json{{"url", "http://localhost:5173/app"}, {"largura", "5000"}, {"esperar_ms", 0}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Capturou localhost:5173"_s);
    EXPECT_TRUE(falso.argumentos().contains(u"--window-size=3840,800"_s));
}

TEST_F(FerramentaDeCaptura, RefusesBeforeAskingAndNeverFollowsALinkOutOfTheProject) {
    QTemporaryDir fora;
    QFile segredo(fora.filePath(u"segredo.html"_s));
    segredo.open(QIODevice::WriteOnly);
    segredo.close();
    // The link itself lies inside the project, so a comparison of the written path would let it
    // through. Its target must be resolved first, and the refusal names that target.
    QFile::link(fora.filePath(u"segredo.html"_s), raiz + u"/atalho.html"_s);
    const QString foraReal = QFileInfo(fora.filePath(u"segredo.html"_s)).canonicalFilePath();
    const QList<std::pair<QString, QString>> casos = {
        {u"https://www.exemplo.com/"_s, u"Só capturo páginas deste aparelho (localhost, 127.0.0.1, [::1] ou "
                                        u"0.0.0.0). Para um site da internet use "
                                        u"ler_pagina."_s},
        {u"file://"_s + raiz + u"/atalho.html"_s,
         u"Esse arquivo está fora da pasta do projeto: "_s + foraReal},
        {u"file://"_s + raiz + u"/falta.html"_s, u"Arquivo não encontrado: "_s + raiz + u"/falta.html"_s},
    };
    for (const auto& [url, recusa] : casos) {
        SCOPED_TRACE(url.toStdString());
        const Acao a = rodar(Json{{"url", json::utf8(url)}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.rotulo, u"Endereço recusado"_s);
        EXPECT_EQ(a.saida, recusa);
    }
    // The person was asked nothing in the three cases, so the fence comes before the permission
    // question.
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
}

} // namespace
