/*
 * Decides whether an address may be pictured, finds an installed browser, and runs it headless to
 * get a PNG back as bytes or a sentence saying why there is none. recusa judges the address and
 * localizar picks the program, but capturar calls neither, so a caller does both first. capturar
 * bounds the wait and passes it to rodar, where a temporary folder holds the profile and the
 * picture until the coroutine ends. A picture found there counts as success whatever the exit
 * code; the code and the error output matter only when none came.
 */
#include "core/ferramentas/captura_local.h"

#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaiorErroGuardado = 8'000;
// Of each output channel of the browser: more is no capture's diagnostics.
constexpr qint64 kTetoDaSaida = 4'194'304;
// The picture the browser wrote.
constexpr qint64 kMaiorImagem = 67'108'864;
// Divided by kIntervaloMs this allows at most 40 looks at the picture's size in rodar.
constexpr qint64 kAssentarMs = 10'000;
constexpr qint64 kIntervaloMs = 250;

QString normalizado(const QString& caminho) {
    return QDir::cleanPath(QDir::isAbsolutePath(caminho) ? caminho
                                                         : QDir::current().absoluteFilePath(caminho));
}

} // namespace

namespace CercaDeCapturaLocal {

std::optional<QString> recusa(const QString& endereco, const std::function<bool(const QString&)>& naCerca,
                              const std::optional<QString>& pastaDoProjeto) {
    const QUrl url(endereco.trimmed(), QUrl::StrictMode);
    // "localhost:3000" parses with "localhost" as its scheme, so it passes this test and is turned
    // away by the http check further down instead.
    if (!url.isValid() || url.scheme().isEmpty())
        return u"Endereço inválido. Use algo como http://localhost:3000/"_s;
    const QString esquema = url.scheme().toLower();
    if (esquema == u"file"_s) {
        const QString host = url.host().toLower();
        if (!host.isEmpty() && host != u"localhost"_s)
            return u"Arquivo de outra máquina (file://"_s + url.host() + u") não é aberto."_s;
        if (!pastaDoProjeto || pastaDoProjeto->trimmed().isEmpty())
            return u"file:// só vale para arquivo dentro do projeto local aberto."_s;
        if (url.hasQuery() || url.hasFragment() || url.path().isEmpty())
            return u"Caminho de arquivo inválido."_s;
        // url.path() is already percent-decoded, so cleanPath resolves an encoded ".." too:
        // /proj/%2e%2e/x becomes /x before the folder is compared.
        const QString caminho = QDir::cleanPath(url.path());
        const QString pasta = normalizado(pastaDoProjeto->trimmed());
        if (!nucleo::Cerca::sob(pasta, caminho))
            return u"Esse arquivo está fora da pasta do projeto: "_s + caminho;
        // An empty naCerca skips this second fence; the project-folder test above has no such way
        // out.
        if (naCerca && !naCerca(caminho)) return u"Fora das pastas permitidas: "_s + caminho;
        return std::nullopt;
    }
    if (esquema != u"http"_s && esquema != u"https"_s)
        return u"Só capturo http(s) local ou file:// do projeto. Este é \""_s + esquema + u"\"."_s;
    if (!url.userInfo().isEmpty()) return u"Endereço com usuário/senha na URL não é aceito."_s;
    const QString host = url.host().toLower();
    // QUrl gives an IPv6 host without its brackets, so [::1] is compared as ::1. Other 127.x.y.z
    // addresses are refused here.
    if (host != u"localhost"_s && host != u"127.0.0.1"_s && host != u"::1"_s && host != u"0.0.0.0"_s)
        return u"Só capturo páginas deste aparelho (localhost, 127.0.0.1, [::1] ou 0.0.0.0). Para um site da internet use ler_pagina."_s;
    return std::nullopt;
}

} // namespace CercaDeCapturaLocal

namespace CapturaLocal {

// The order is the preference, and within PATH the folder counts before the name: for /a:/b,
// /a/brave-browser comes ahead of /b/google-chrome. Nothing is checked against the disk here, and
// repeats are kept.
QStringList candidatos(const QMap<QString, QString>& ambiente) {
    QStringList lista;
    const QString proprio = ambiente.value(u"LUMORA_NAVEGADOR"_s).trimmed();
    if (!proprio.isEmpty()) lista << proprio;
    const QString casa = ambiente.value(u"HOME"_s);
    for (const QString& pacote :
         {u"Google Chrome.app/Contents/MacOS/Google Chrome"_s, u"Chromium.app/Contents/MacOS/Chromium"_s,
          u"Microsoft Edge.app/Contents/MacOS/Microsoft Edge"_s,
          u"Brave Browser.app/Contents/MacOS/Brave Browser"_s}) {
        lista << u"/Applications/"_s + pacote;
        if (!casa.isEmpty()) lista << casa + u"/Applications/"_s + pacote;
    }
    const QString path = ambiente.contains(u"PATH"_s) ? ambiente.value(u"PATH"_s) : ambiente.value(u"Path"_s);
    for (const QString& entrada : path.split(u':')) {
        // An empty entry would turn into /google-chrome at the root of the disk.
        if (entrada.trimmed().isEmpty()) continue;
        for (const QString& nome :
             {u"google-chrome"_s, u"chromium"_s, u"microsoft-edge"_s, u"brave-browser"_s})
            lista << entrada + u'/' + nome;
    }
    return lista;
}

std::optional<QString> localizar() {
    const QProcessEnvironment sistema = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> ambiente;
    for (const QString& chave : sistema.keys())
        ambiente.insert(chave, sistema.value(chave));
    // A LUMORA_NAVEGADOR that names no file is passed over for the next candidate. Only existence
    // is tested; a file that cannot be run surfaces as rodar's start failure.
    for (const QString& c : candidatos(ambiente))
        if (QFileInfo(c).isFile()) return c;
    return std::nullopt;
}

QString ultimasLinhasParaTeste(const QString& texto) {
    const QStringList linhas = texto.split(u'\n');
    // Ten lines start at index 4 and leave six; three lines give max(0, -3) = 0 and stay whole.
    return linhas.mid(std::max<qsizetype>(0, linhas.size() - 6)).join(u'\n');
}

QCoro::Task<CapturaDePagina> capturar(QString navegador, QString url, int largura, int altura,
                                      qint64 esperarMs) {
    // A request for 20,000 ms becomes 15,000 and a run limit of 45,000; a negative one becomes 0
    // and leaves 30,000.
    const qint64 espera = std::clamp<qint64>(esperarMs, 0, kMaiorEspera);
    co_return co_await rodar(std::move(navegador), std::move(url), largura, altura, espera,
                             espera + kFolgaDoNavegadorMs, false);
}

QCoro::Task<CapturaDePagina> rodar(QString navegador, QString url, int largura, int altura, qint64 esperarMs,
                                   qint64 tempoPermitidoMs, bool semSandbox) {
    QTemporaryDir temporaria(QDir::tempPath() + u"/lumora_captura_XXXXXX"_s);
    // Removed with everything in it on every way out, after the browser is gone.
    const QString pasta = temporaria.path();
    const QString imagem = pasta + u"/pagina.png"_s;
    const QString perfil = pasta + u"/perfil"_s;
    QDir().mkpath(perfil);

    QStringList argumentos = {u"--headless=new"_s,
                              u"--disable-gpu"_s,
                              u"--hide-scrollbars"_s,
                              u"--no-first-run"_s,
                              u"--no-default-browser-check"_s,
                              u"--disable-extensions"_s,
                              u"--disable-sync"_s,
                              u"--disable-background-networking"_s,
                              u"--mute-audio"_s};
    if (semSandbox) argumentos << u"--no-sandbox"_s;
    argumentos << u"--user-data-dir="_s + perfil << u"--screenshot="_s + imagem
               << u"--window-size="_s + QString::number(largura) + u',' + QString::number(altura)
               << u"--force-device-scale-factor=1"_s;
    // The budget is in the page's virtual time, which Chromium can run through faster than the
    // clock.
    if (esperarMs > 0) argumentos << u"--virtual-time-budget="_s + QString::number(esperarMs);
    argumentos << url.trimmed();

    nucleo::Pedido pedido;
    // Copied, not moved: the start-failure sentence further down still names navegador.
    pedido.programa = navegador;
    pedido.argumentos = argumentos;
    // The browser and every helper process it starts are one tree: the run stops it whole at
    // its limit, and nothing of it outlives the capture.
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{kTetoDaSaida, tempoPermitidoMs});

    CapturaDePagina resultado;
    resultado.semSandbox = semSandbox;
    std::optional<int> codigo;
    QString falhaAoIniciar;
    if (!r.iniciou) {
        falhaAoIniciar = r.erroDeInicio;
    } else if (!r.prazoEsgotado) {
        // codigo stays empty when the deadline cut the run, which later tells that failure from a
        // bad exit.
        codigo = r.codigo;
    }
    const QString erros = QString::fromUtf8(r.erro.left(kMaiorErroGuardado));

    // Two equal non-zero sizes in a row mean the file has stopped growing, so a finished picture
    // costs one 250 ms pause. A missing file has size 0 and uses up the whole ten seconds.
    if (codigo == 0) {
        qint64 anterior = -1;
        for (qint64 passado = 0; passado < kAssentarMs; passado += kIntervaloMs) {
            const qint64 tamanho = QFileInfo(imagem).size();
            if (tamanho > 0 && tamanho == anterior) break;
            anterior = tamanho;
            co_await relogio::esperar(kIntervaloMs);
        }
    }

    // The picture is read beneath the capture's own folder: a link the browser left there
    // leads nowhere.
    if (falhaAoIniciar.isEmpty()) {
        try {
            QByteArray bytes = nucleo::Cerca(pasta).ler(u"pagina.png"_s, kMaiorImagem);
            // An empty file counts as no picture, so the exit code below explains it.
            if (!bytes.isEmpty()) resultado.bytes = std::move(bytes);
        } catch (const nucleo::LeituraExcedida& e) {
            resultado.erro = e.frase();
        } catch (const nucleo::ForaDaCerca&) {
            // No picture.
        }
    }
    if (resultado.bytes || resultado.erro) co_return resultado;
    if (!falhaAoIniciar.isEmpty()) {
        resultado.erro = u"Não consegui iniciar "_s + navegador + u": "_s + falhaAoIniciar;
    } else if (!codigo) {
        resultado.erro = u"O navegador não terminou em "_s + QString::number(tempoPermitidoMs / 1000) +
                         u"s e não gerou o print. Confira se o servidor local está no ar."_s;
    } else {
        const QString guardado = erros.trimmed();
        resultado.erro =
            u"O navegador saiu com código "_s + QString::number(*codigo) + u" sem gerar o print."_s;
        if (!guardado.isEmpty()) *resultado.erro += u'\n' + ultimasLinhasParaTeste(guardado);
        // Lets a caller tell this failure apart from the others; semSandbox is the parameter that
        // runs without one.
        resultado.sandboxIndisponivel = guardado.contains(u"No usable sandbox"_s);
    }
    co_return resultado;
}

} // namespace CapturaLocal
