/*
 * Finds out which shell and which programs exist where commands run, and words that for the model.
 * sondar and adiantar both go through _comecar, which reports fresh findings, joins a probe
 * already under way for the same place, or queues a new one on the event loop. _rodar then stores
 * the outcome and wakes the callers waiting on it. paraOModelo and jaSabido read only what is
 * kept, so a caller that wants current findings awaits sondar first. The maps have no lock, so
 * calls and probe endings must share one thread.
 */
#include "core/terminal/ambiente.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/terminal/sonda_ambiente.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

QString FerramentaDoSistema::comoInstalar() const {
    if (!comandoBrew.isEmpty()) return comandoBrew;
    if (!comandoApt.isEmpty()) return comandoApt;
    return pagina;
}

namespace ambiente {

namespace {
constexpr qint64 kTetoDaListaDeShells = 1 << 20;
} // namespace

QString shellLocal(const QString& doAmbiente, const QString& shells) {
    // A relative path would depend on the working directory, and a folder can carry the execute
    // bit too, hence all three tests.
    const auto executavel = [](const QString& c) {
        const QFileInfo f(c);
        return f.isAbsolute() && f.isFile() && f.isExecutable();
    };
    if (!doAmbiente.isEmpty() && executavel(doAmbiente)) {
        // Without a list there is nothing to check against, so an executable SHELL is enough. A
        // list that exists but cannot be read is treated differently: `texto` stays empty and the
        // fixed shells below are tried.
        if (!QFileInfo::exists(shells)) return doAmbiente;
        // The system's list of login shells: a small regular file (never a FIFO), read whole.
        std::optional<QByteArray> texto;
        try {
            texto = nucleo::lerArquivoEscolhido(shells, kTetoDaListaDeShells);
        } catch (const std::exception&) {
        }
        if (texto) {
            // Real paths are compared as well as the text, so SHELL=/usr/bin/bash matches a listed
            // /bin/bash on systems where /bin links to /usr/bin. The path returned is still the
            // one from the environment.
            const QString real = nucleo::caminhoReal(doAmbiente);
            for (const QByteArray& bruta : texto->split('\n')) {
                const QString linha = QString::fromLocal8Bit(bruta.trimmed());
                if (linha.isEmpty() || linha.startsWith(u'#')) continue;
                if (linha == doAmbiente || nucleo::caminhoReal(linha) == real) return doAmbiente;
            }
        }
    }
    for (const QString& c : {QStringLiteral("/bin/bash"), QStringLiteral("/bin/sh")})
        if (executavel(c)) return c;
    // Returned without a test, so the caller gets a path even when neither shell passed.
    return QStringLiteral("/bin/sh");
}


// The table is built once and the reference stays valid for the whole process. Each id must remain
// a bare command word: comandoDaSondaRemota puts it unquoted into a shell loop, where a space
// would split it and a single quote would end the script.
const QList<FerramentaDoSistema>& catalogo() {
    static const QList<FerramentaDoSistema> tabela = {
        {u"git"_qs, u"Git"_qs, TEXTO_TRADUZIVEL(u"Clonar, comparar versões e salvar o que a IA mexeu."_qs),
         u"https://git-scm.com/download/win"_qs, u"https://git-scm.com/downloads"_qs,
         u"sudo apt install git"_qs, u"brew install git"_qs},
        {u"node"_qs, u"Node.js"_qs,
         TEXTO_TRADUZIVEL(u"Rodar site, script e a maioria das habilidades (MCP)."_qs),
         u"https://nodejs.org/en/download"_qs, u"https://nodejs.org/en/download"_qs,
         u"sudo apt install nodejs npm"_qs, u"brew install node"_qs},
        {u"npm"_qs, u"npm"_qs, TEXTO_TRADUZIVEL(u"Instalar pacotes e habilidades; vem junto com o Node."_qs),
         u"https://nodejs.org/en/download"_qs, u"https://nodejs.org/en/download"_qs,
         u"sudo apt install npm"_qs, u"brew install node"_qs},
        {u"python3"_qs, u"Python"_qs,
         TEXTO_TRADUZIVEL(u"Rodar script de dados, automação e boa parte dos exemplos."_qs),
         u"https://www.python.org/downloads/windows/"_qs, u"https://www.python.org/downloads/"_qs,
         u"sudo apt install python3 python3-pip"_qs, u"brew install python"_qs},
        {u"docker"_qs, u"Docker"_qs, TEXTO_TRADUZIVEL(u"Subir banco, serviço e ambiente isolado."_qs),
         u"https://www.docker.com/products/docker-desktop/"_qs, u"https://docs.docker.com/get-docker/"_qs,
         u"sudo apt install docker.io"_qs, u"brew install --cask docker"_qs},
        {u"gh"_qs, u"GitHub CLI"_qs, TEXTO_TRADUZIVEL(u"Abrir PR e mexer no GitHub sem sair do terminal."_qs),
         u"https://cli.github.com/"_qs, u"https://cli.github.com/"_qs, u"sudo apt install gh"_qs,
         u"brew install gh"_qs},
    };
    return tabela;
}

QString lugarSsh(const QString& usuario, const QString& host, int porta) {
    return usuario + u'@' + host + u':' + QString::number(porta);
}

QString linhaDaVersao(const QString& saida) {
    const qsizetype quebra = saida.indexOf(u'\n');
    const QString linha = (quebra < 0 ? saida : saida.left(quebra)).trimmed();
    return linha.size() > 80 ? linha.left(80) : linha;
}

// The script sits in single quotes so that the login shell passes `$p` on untouched for sh to
// expand. A program that `command -v` does not find still prints its id and a bar, with nothing
// after it.
QString comandoDaSondaRemota() {
    QStringList ids;
    for (const FerramentaDoSistema& f : catalogo())
        ids << f.id;
    // Run by sh whatever the login shell is; stderr is merged because many programs
    // print their version there.
    return QStringLiteral("sh -c 'for p in ") + ids.join(u' ') +
           QStringLiteral("; do if command -v \"$p\" >/dev/null 2>&1; then printf \"%s|%s\\n\" \"$p\" "
                          "\"$(\"$p\" --version 2>&1 | head -n 1)\"; else printf \"%s|\\n\" \"$p\"; fi; "
                          "done'");
}

QList<Achado> lerSondaRemota(const QByteArray& saida) {
    // Read as UTF-8, so a version text with accents reaches the model intact.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8.decode(saida);
    QHash<QString, QString> porId;
    for (const QString& linha : texto.split(u'\n')) {
        const qsizetype barra = linha.indexOf(u'|');
        // Drops lines with no bar or with nothing before it, such as a login banner. Only the
        // first bar separates, so a version text may contain others: "git|git version 2.39.3"
        // splits at position 3.
        if (barra < 1) continue;
        porId.insert(linha.left(barra), linha.mid(barra + 1));
    }
    QList<Achado> achados;
    // The catalogue drives the result, not the output: an id the server never printed gets an
    // empty version and so counts as missing, and unknown ids are ignored.
    for (const FerramentaDoSistema& f : catalogo())
        achados.append(Achado{f, linhaDaVersao(porId.value(f.id))});
    return achados;
}

// Strips the program's own name and the word "version" from the front of the version text,
// ignoring case. For "python3" and "Python 3.11.2" the digits are chopped to get "python", the
// pattern accepts either name, "Python " is removed, and the answer is "python3 3.11.2". A text
// such as "v20.1.0" for "node" does not match and is kept whole.
QString nomeComVersao(const QString& id, const QString& versao) {
    QString base = id;
    while (!base.isEmpty() && base.back().isDigit())
        base.chop(1);
    QString alternativas = QRegularExpression::escape(id);
    if (!base.isEmpty() && base != id) alternativas += u'|' + QRegularExpression::escape(base);
    const QRegularExpression prefixo(u"^(?:"_qs + alternativas + u")\\b\\s*(?:version\\b\\s*)?"_qs,
                                     QRegularExpression::CaseInsensitiveOption);
    QString resto = versao;
    resto.remove(prefixo);
    resto = resto.trimmed();
    return resto.isEmpty() ? id : id + u' ' + resto;
}

std::optional<QString> ferramentaAusenteEm(const QString& comando, const QString& saida) {
    static const QStringList frases = {
        QStringLiteral("command not found"),          QStringLiteral("não é reconhecido"),
        QStringLiteral("nao e reconhecido"),          QStringLiteral("is not recognized"),
        QStringLiteral("não foi encontrado o termo"),
    };
    // The phrases are in lower case, so the output is lowered to match. The quoted name further
    // down is taken from the original output, which keeps its case.
    const QString baixa = saida.toLower();
    const bool falta =
        std::any_of(frases.begin(), frases.end(), [&](const QString& f) { return baixa.contains(f); });
    if (!falta) return std::nullopt;

    // The shell usually quotes the name it could not run.
    static const QRegularExpression citado(QStringLiteral("[`'\\x{201C}]([A-Za-z0-9_.+\\-]+)['`\\x{201D}]"));
    const QString linha = comando.trimmed();
    const auto achado = citado.match(saida);
    // A quoted name equal to the whole command line adds nothing, so the word scan below handles
    // it.
    if (achado.hasMatch() && achado.captured(1) != linha) return achado.captured(1);

    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    // Takes the first word that is neither an assignment nor a known prefix, and cuts off its
    // folder. "FOO=1 sudo /usr/bin/jq ." skips two words and gives "jq".
    for (const QString& palavra : linha.split(brancos, Qt::SkipEmptyParts)) {
        if (palavra.contains(QLatin1Char('=')) || palavra == u"sudo" || palavra == u"env" ||
            palavra == u"time")
            continue;
        const qsizetype barra =
            std::max(palavra.lastIndexOf(QLatin1Char('/')), palavra.lastIndexOf(QLatin1Char('\\')));
        const QString nome = palavra.mid(barra + 1);
        if (nome.isEmpty()) return std::nullopt;
        return nome;
    }
    return std::nullopt;
}

} // namespace ambiente

// One probe as shared by its callers. `achados` and `fim` must be set before `gatilho` fires,
// because the waiters read the findings as soon as they resume.
struct Ambiente::SondaEmCurso {
    QList<Achado> achados;
    bool fim = false;
    espera_com_prazo::Gatilho gatilho;
};

std::shared_ptr<Ambiente::SondaEmCurso> Ambiente::_comecar(std::shared_ptr<ClienteSsh> cliente,
                                                          const QString& onde) {
    // Only a successful probe writes this time, so a place whose probe failed is not held back by
    // the validity period.
    const auto sondado = _sondadoEmUs.constFind(onde);
    if (sondado != _sondadoEmUs.cend() && relogio::agoraUs() - *sondado < kValidadeUs) return nullptr;
    std::shared_ptr<SondaEmCurso> sonda = _emCurso.value(onde);
    // A caller that joins a running probe has its own `cliente` dropped; the probe uses the one
    // from the request that started it.
    if (sonda) return sonda;
    sonda = std::make_shared<SondaEmCurso>();
    // Entered before the start is queued, so a second request arriving before the loop gets to it
    // shares this probe instead of queueing another.
    _emCurso.insert(onde, sonda);
    // Started by the loop, not inside the asking event: starting six programs is a cost of
    // its own, kept out of what holds the interface thread there (a send, for one).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, cliente = std::move(cliente), onde, sonda]() mutable {
            if (_parado) {
                // Stopped meanwhile: nothing is probed for it.
                if (_emCurso.value(onde) == sonda) _emCurso.remove(onde);
                sonda->achados = _achados.value(onde);
                sonda->fim = true;
                Q_EMIT sonda->gatilho.disparou();
                return;
            }
            assincrono::soltar(_rodar(std::move(cliente), onde, sonda), QStringLiteral("[ambiente] "));
        },
        Qt::QueuedConnection);
    return sonda;
}

QCoro::Task<QList<Achado>> Ambiente::sondar(std::shared_ptr<ClienteSsh> cliente, QString onde) {
    const std::shared_ptr<SondaEmCurso> sonda = _comecar(std::move(cliente), onde);
    if (!sonda) co_return _achados.value(onde);
    // Each probe fires its trigger once, so a caller holding one that is already finished must not
    // wait for it.
    if (!sonda->fim) co_await espera_com_prazo::proximo(sonda->gatilho);
    // A copy: QCoro moves from an lvalue handed to co_return, and other callers share it.
    co_return QList<Achado>(sonda->achados);
}

void Ambiente::adiantar() {
    _comecar(nullptr, QStringLiteral("local"));
}

QCoro::Task<> Ambiente::_rodar(std::shared_ptr<ClienteSsh> cliente, QString onde,
                               std::shared_ptr<SondaEmCurso> sonda) {
    // The failure is carried out of the catch so that success and failure share the ending below.
    // Skipping that ending would leave the waiters suspended and the place marked as being probed.
    std::exception_ptr falha;
    try {
        QList<Achado> achados;
        if (cliente)
            achados = co_await sonda_ambiente::remota(cliente);
        else
            achados = co_await sonda_ambiente::local();
        // The findings go into the map as a copy first, since the probe's own list takes them by
        // move two lines down.
        _achados.insert(onde, achados);
        _sondadoEmUs.insert(onde, relogio::agoraUs());
        sonda->achados = std::move(achados);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        // The time stays as it was, so the next request probes again.
        depuracao::escrever(QStringLiteral("[ambiente] nao sondei ") + onde + QStringLiteral(": ") +
                            depuracao::textoDoErro(falha));
        sonda->achados = _achados.value(onde);
    }
    // The entry goes before the trigger fires: a waiter that asks again on resuming then gets
    // fresh findings or a new probe, not this finished one.
    if (_emCurso.value(onde) == sonda) _emCurso.remove(onde);
    sonda->fim = true;
    Q_EMIT sonda->gatilho.disparou();
}

// Starts no probe and checks no age. `onde` must be the same place key that was given to sondar,
// otherwise nothing is found under it.
QString Ambiente::paraOModelo(const std::optional<QString>& host, const QString& onde) const {
    QStringList linhas;
    if (host && !host->isEmpty()) {
        linhas << QStringLiteral("Os comandos rodam NO SERVIDOR ") + *host +
                      QStringLiteral(" (shell POSIX), não nesta máquina.");
    } else {
        const QString shell =
            QFileInfo(ambiente::shellLocal(QProcessEnvironment::systemEnvironment().value(QStringLiteral("SHELL"))))
                .fileName();
        // The model must know the real system: commands here run on Linux.
        linhas << QStringLiteral("Os comandos rodam nesta máquina: Linux, shell ") + shell + u'.';
    }
    const QList<Achado> achados = _achados.value(onde);
    // With nothing kept, both lists are left out, so the model is not told that programs are
    // missing when nobody has looked.
    if (!achados.isEmpty()) {
        QStringList instalados, faltando;
        for (const Achado& a : achados) {
            if (a.encontrado())
                instalados << ambiente::nomeComVersao(a.ferramenta.id, a.versao);
            else
                faltando << a.ferramenta.id;
        }
        if (!instalados.isEmpty()) linhas << QStringLiteral("Instalado: ") + instalados.join(u"; "_qs) + u'.';
        if (!faltando.isEmpty())
            linhas << QStringLiteral("NÃO instalado: ") + faltando.join(u", "_qs) +
                          QStringLiteral(". Não tente usar o que não está aqui — avise a pessoa e diga como "
                                         "instalar.");
    }
    return linhas.join(u'\n');
}

std::optional<QList<Achado>> Ambiente::jaSabido() const {
    const auto it = _achados.constFind(QStringLiteral("local"));
    if (it == _achados.cend()) return std::nullopt;
    return *it;
}

// _emCurso is left as it is, so a request made while a local probe runs still joins that probe.
void Ambiente::esquecer() {
    _achados.remove(QStringLiteral("local"));
    _sondadoEmUs.remove(QStringLiteral("local"));
}

// Only sets the flag, which a queued start reads when its turn comes in the event loop.
void Ambiente::parar() {
    _parado = true;
}
