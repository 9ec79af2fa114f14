#include "core/nucleo/entrada_shell.h"

#include "core/texto/idioma.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace entrada_shell {

namespace {

bool ehControle(char16_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
}

// How the person reads a control's name: "^A" for most of C0, and the names people know.
QString nomeDoControle(char16_t c) {
    switch (c) {
    case 0x09:
        return u"TAB"_s;
    case 0x0a:
        return u"LF"_s;
    case 0x0d:
        return u"CR"_s;
    case 0x1b:
        return u"ESC"_s;
    case 0x7f:
        return u"DEL"_s;
    default:
        break;
    }
    if (c < 0x20) return u'^' + QChar(char16_t(c + 0x40));
    return u"U+"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0');
}

EntradaRecusada recusa(QStringView texto, qsizetype onde) {
    return EntradaRecusada(idioma::t(u"Nada foi digitado no terminal: o texto tem um caractere de controle "
                                     u"({caractere}), que o shell leria como uma tecla."_s)
                               .replace(u"{caractere}"_s, nomeDoControle(texto[onde].unicode())));
}

QString conferido(const QString& texto, bool naColagem) {
    if (const std::optional<qsizetype> onde = primeiroControle(texto, naColagem)) throw recusa(texto, *onde);
    return texto;
}

// The printed form of a failure of a side, for the person's sentence.
QString textoDaFalha(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return u"?"_s;
}

std::runtime_error falhaDoSistema(const char* passo, const QString& caminho) {
    const int numero = errno;
    return std::runtime_error(std::string(passo) + " " + caminho.toStdString() + ": " + std::strerror(numero));
}

class LadoLocal final : public LadoDoShell {
public:
    QCoro::Task<> criarPasta(QString caminho) override {
        const QByteArray c = QFile::encodeName(caminho);
        if (::mkdir(c.constData(), 0700) != 0) throw falhaDoSistema("mkdir", caminho);
        co_return;
    }

    QCoro::Task<> criarArquivo(QString caminho, QByteArray bytes) override {
        const QByteArray c = QFile::encodeName(caminho);
        const int fd = ::open(c.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) throw falhaDoSistema("open", caminho);
        qsizetype feito = 0;
        while (feito < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + feito, size_t(bytes.size() - feito));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const std::runtime_error erro = falhaDoSistema("write", caminho);
                ::close(fd);
                ::unlink(c.constData());
                throw erro;
            }
            feito += n;
        }
        if (::close(fd) != 0) {
            const std::runtime_error erro = falhaDoSistema("close", caminho);
            ::unlink(c.constData());
            throw erro;
        }
        co_return;
    }

    QCoro::Task<std::optional<EntradaNoDisco>> entrada(QString caminho) override {
        struct stat st {};
        if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) {
            if (errno == ENOENT) co_return std::nullopt;
            throw falhaDoSistema("lstat", caminho);
        }
        EntradaNoDisco e;
        e.tipo = S_ISDIR(st.st_mode)   ? EntradaNoDisco::Tipo::pasta
                 : S_ISREG(st.st_mode) ? EntradaNoDisco::Tipo::arquivo
                                       : EntradaNoDisco::Tipo::outro;
        e.modo = int(st.st_mode & 0777);
        e.alheia = st.st_uid != ::geteuid();
        co_return e;
    }

    QCoro::Task<> removerArquivo(QString caminho) override {
        if (::unlink(QFile::encodeName(caminho).constData()) != 0 && errno != ENOENT)
            throw falhaDoSistema("unlink", caminho);
        co_return;
    }

    QCoro::Task<> removerPasta(QString caminho) override {
        if (::rmdir(QFile::encodeName(caminho).constData()) != 0 && errno != ENOENT)
            throw falhaDoSistema("rmdir", caminho);
        co_return;
    }
};

} // namespace

QString semControles(QStringView texto) {
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto)
        if (!ehControle(c.unicode())) limpo.append(c);
    return limpo;
}

std::optional<qsizetype> primeiroControle(QStringView texto, bool naColagem) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return i;
        if (!ehControle(c.unicode())) continue;
        if (naColagem && (c == u'\t' || c == u'\n')) continue;
        return i;
    }
    return std::nullopt;
}

Digitavel linha(const QString& texto, bool enter) {
    return Digitavel(conferido(texto, false) + (enter ? u"\r"_s : QString()));
}

Digitavel colagem(const QString& texto, bool enter) {
    return Digitavel(u"\x1b[200~"_s + conferido(texto, true) + u"\x1b[201~"_s + (enter ? u"\r"_s : QString()));
}

Digitavel interrupcao() {
    return Digitavel(QString(QChar(3)));
}

QString visivel(const QString& texto) {
    QString r;
    r.reserve(texto.size() + 16);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\n') {
            r += u"\r\n"_s;
        } else if (c == u'\t') {
            r += c;
        } else if (c.unicode() < 0x20) {
            r += QChar(char16_t(0x2400 + c.unicode()));
        } else if (c.unicode() == 0x7f) {
            r += QChar(char16_t(0x2421));
        } else if (ehControle(c.unicode()) ||
                   (c.isSurrogate() &&
                    !(c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()))) {
            r += QChar(QChar::ReplacementCharacter);
        } else {
            r += c;
            if (c.isHighSurrogate()) r += texto[++i];
        }
    }
    return r;
}

bool pedeSenha(const QString& tela) {
    QStringView resto(tela);
    while (!resto.isEmpty() && resto.back().isSpace())
        resto.chop(1);
    const qsizetype quebra = std::max(resto.lastIndexOf(u'\n'), resto.lastIndexOf(u'\r'));
    const QString ultima = resto.mid(quebra + 1).toString();
    static const QRegularExpression senha(
        uR"((password|passphrase|passcode|passwort|kennwort|senha|contraseña|contrasena|clave|mot de passe|)"
        uR"(パスワード|パスフレーズ|密码|密碼|암호|비밀번호|\bpin\b)[^\n]{0,80}[:：]$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return senha.match(ultima).hasMatch();
}

QString citar(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + t + u'\'';
}

QByteArray conteudoDoArquivo(const QString& pasta, const QString& arquivo, const QString& comando) {
    const QString nomeDaPasta = pasta.mid(pasta.lastIndexOf(u'/') + 1);
    // The file goes first: bash has read it whole by now, other shells keep it open.
    QString t = u"command rm -f -- "_s + citar(arquivo) + u"; command rmdir -- "_s + citar(pasta) +
                u" 2>/dev/null\n"_s;
    // bash took the fixed line into its history as it was read (unless its HISTCONTROL left it
    // out): the entry goes when it is that line, never the person's own command before it.
    t += u"if [ -n \"${BASH_VERSION-}\" ]; then case \"$(HISTTIMEFORMAT= builtin history 1 2>/dev/null)\" in *"_s +
         citar(nomeDaPasta) + u"*) builtin history -d \"$HISTCMD\" 2>/dev/null ;; esac; fi\n"_s;
    t += comando;
    if (!comando.endsWith(u'\n')) t += u'\n';
    return t.toUtf8();
}

QString linhaQueRoda(const QString& arquivo, const QString& id) {
    return u" . "_s + citar(arquivo) + u"; printf '\\n[lumora id="_s + id + u" rc=%s]\\n' \"$?\""_s;
}

std::shared_ptr<LadoDoShell> ladoLocal() {
    return std::make_shared<LadoLocal>();
}

QCoro::Task<ComandoGuardado> guardarComando(std::shared_ptr<LadoDoShell> lado, QString base, QString id,
                                            QString comando) {
    static const QRegularExpression idValido(u"^[A-Za-z0-9_-]{1,80}$"_s);
    if (!idValido.match(id).hasMatch()) throw EntradaRecusada(idioma::t(u"Identificador de comando inválido."_s));
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (!base.startsWith(u'/') || primeiroControle(base, false))
        throw EntradaRecusada(idioma::t(u"A pasta dos comandos não serve para o terminal: "_s) + visivel(base));
    if (comando.contains(QChar(0)) || !QStringView(comando).isValidUtf16())
        throw EntradaRecusada(idioma::t(u"O comando tem um caractere nulo ou um texto inválido e não foi rodado."_s));
    ComandoGuardado g;
    g.pasta = (base == u"/" ? QString() : base) + u"/lumora-"_s + id;
    g.arquivo = g.pasta + u"/comando"_s;
    g.linha = linhaQueRoda(g.arquivo, id);
    const QByteArray bytes = conteudoDoArquivo(g.pasta, g.arquivo, comando);
    bool feita = false;
    bool privada = true;
    std::exception_ptr erro;
    try {
        co_await lado->criarPasta(g.pasta);
        feita = true;
        const std::optional<EntradaNoDisco> e = co_await lado->entrada(g.pasta);
        // Another user who could enter the folder could swap the file between its writing and
        // its reading.
        privada = e && e->tipo == EntradaNoDisco::Tipo::pasta && !e->alheia && (e->modo & 077) == 0;
        if (privada) co_await lado->criarArquivo(g.arquivo, bytes);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro || !privada) {
        if (feita) co_await descartar(lado, g);
        if (!privada)
            throw EntradaRecusada(idioma::t(u"A pasta do comando não ficou privada: "_s) + visivel(g.pasta));
        throw EntradaRecusada(idioma::t(u"Não consegui preparar o comando num arquivo privado: "_s) +
                              visivel(textoDaFalha(erro)));
    }
    co_return g;
}

QCoro::Task<> descartar(std::shared_ptr<LadoDoShell> lado, ComandoGuardado guardado) {
    try {
        co_await lado->removerArquivo(guardado.arquivo);
    } catch (...) {
    }
    try {
        co_await lado->removerPasta(guardado.pasta);
    } catch (...) {
    }
}

} // namespace entrada_shell
