#include "core/ferramentas/corpos_estrutura.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/checkpoints/checkpoint.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroFuture>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaiorDownload = 26'214'400;
constexpr qint64 kEsperaDoCabecalhoMs = 180'000;

// A required path argument; an absent one is refused instead of becoming a name.
QString caminhoObrigatorio(const ChamadaDeFerramenta& c, const char* chave) {
    const Json* v = json::campo(c.argumentos, chave);
    const QString t = v ? json::formaDeTexto(*v).trimmed() : QString();
    if (t.isEmpty()) throw json::ErroDeFormato("Informe o argumento \"" + std::string(chave) + "\".");
    return t;
}

std::optional<Projeto> projetoDaChamada(const ChamadaDeFerramenta& c) {
    if (c.projeto) return c.projeto;
    if (Permissoes::naCercaDaSinapse(c.zona)) return std::nullopt;
    return c.servicos->projetos().atual();
}

Acao falhou(const ChamadaDeFerramenta& c, const QString& rotulo, const QString& saida,
            const QString& detalhe) {
    return Acao{
        .nome = c.ferramenta->nome, .ok = false, .rotulo = rotulo, .saida = saida, .detalhe = detalhe};
}

// One file of a move: where it was, where it goes and its bytes.
struct MovimentoDeArquivo {
    QString de;
    QString para;
    QByteArray bytes;
};

// What the walk of a move found, or why it stops the move.
struct Colheita {
    QList<MovimentoDeArquivo> lista;
    enum class Falha { nenhuma, cerca, grande, muitos, entradaEspecial } falha = Falha::nenhuma;
    std::optional<nucleo::ForaDaCerca> recusa;
    QString caminho;
};

constexpr int kMaximoDeArquivosMovidos = 1'000;

// The files a move of `de` to `para` carries (every file of a folder), read beneath the
// project by the fence. Runs on a worker: a folder of many files, or a FIFO, never holds the
// interface. A link, a FIFO, a socket or a device in a moved folder stops the move (undo keeps
// the bytes of files only, and a link's target is not the folder's to keep); so do a file the
// fence refuses, one larger than undo keeps, and more files than it keeps.
Colheita colherMovidos(const QString& raiz, const QString& de, const QString& para, bool ehPasta) {
    Colheita c;
    try {
        const nucleo::Cerca cerca(raiz);
        const auto incluir = [&](const QString& origem, const QString& destino) {
            c.caminho = origem;
            c.lista << MovimentoDeArquivo{origem, destino, cerca.ler(origem, Checkpoints::kLimiteDeBytes)};
        };
        if (!ehPasta) {
            if (cerca.existe(de)) incluir(de, para);
            return c;
        }
        QDirIterator it(de, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString origem = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink() || !(info.isDir() || info.isFile())) {
                c.falha = Colheita::Falha::entradaEspecial;
                c.caminho = origem;
                return c;
            }
            if (info.isDir()) continue;
            if (c.lista.size() >= kMaximoDeArquivosMovidos) {
                c.falha = Colheita::Falha::muitos;
                return c;
            }
            incluir(origem, para + origem.mid(de.size()));
        }
    } catch (const nucleo::ForaDaCerca& e) {
        c.falha = Colheita::Falha::cerca;
        c.recusa = e;
    } catch (const nucleo::LeituraExcedida&) {
        c.falha = Colheita::Falha::grande;
    } catch (const nucleo::FalhaDeLeitura&) {
        c.falha = Colheita::Falha::entradaEspecial;
    }
    return c;
}

QCoro::Task<QList<MovimentoDeArquivo>> arquivosMovidos(QString raiz, QString de, QString para, bool ehPasta) {
    // Named first (see core/base/gcc12.h).
    QFuture<Colheita> trabalho = QtConcurrent::run(colherMovidos, raiz, de, para, ehPasta);
    Colheita c = co_await trabalho;
    switch (c.falha) {
    case Colheita::Falha::nenhuma:
        co_return std::move(c.lista);
    case Colheita::Falha::cerca:
        throw ErroDeEstado(c.recusa->frase() + u' ' + idioma::t(u"Nada foi movido."_s));
    case Colheita::Falha::grande:
        throw ErroDeEstado(
            idioma::t(u"\"{caminho}\" passa do tamanho que o desfazer guarda. Nada foi movido."_s)
                .replace(u"{caminho}"_s, c.caminho));
    case Colheita::Falha::muitos:
        throw ErroDeEstado(u"A pasta tem mais de 1000 arquivos e o desfazer não os guardaria. Mova-a em "
                           u"partes. Nada foi movido."_s);
    case Colheita::Falha::entradaEspecial:
        throw ErroDeEstado(
            idioma::t(
                u"\"{caminho}\" é um link ou um arquivo especial, que o desfazer não guardaria. Nada foi movido."_s)
                .replace(u"{caminho}"_s, c.caminho));
    }
    co_return {};
}

QCoro::Task<Acao> arquivoEstrutura(ChamadaDeFerramenta c) {
    const auto projeto = projetoDaChamada(c);
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes."_s);
    const QString nome = c.ferramenta->nome;
    Projetos& registro = c.servicos->projetos();

    if (nome == u"criar_pasta") {
        const QString caminho = caminhoObrigatorio(c, "caminho");
        const QString resolvido = registro.resolver(c.zona, caminho, projeto, true);
        const QString criada = co_await arquivos_do_projeto::criarPasta(
            c.zona, ferramentas::pai(resolvido), ferramentas::_base(resolvido), projeto);
        co_return Acao{.nome = nome,
                       .ok = true,
                       .rotulo = idioma::t(u"Criou pasta "_s) + ferramentas::_base(caminho),
                       .saida = u"Pasta criada: "_s + criada,
                       .detalhe = criada};
    }

    const QString origem = caminhoObrigatorio(c, "origem");
    const QString destino = caminhoObrigatorio(c, "destino");
    // Both ends inside the project and the fence before anything is looked at or kept.
    const QString de = arquivos_do_projeto::confinar(c.zona, origem, projeto);
    const QString para = arquivos_do_projeto::confinar(c.zona, destino, projeto);

    if (nome == u"copiar_arquivo") {
        // Whether something is there is no read: only the copy's read and write ask.
        if (co_await arquivos_do_projeto::existe(c.zona, para, projeto, false))
            throw ErroDeEstado(u"Já existe algo no destino."_s);
        const QByteArray bytes = co_await arquivos_do_projeto::lerBytes(c.zona, de, projeto, true);
        co_await c.guardarAntes(para, false, QByteArray());
        co_await arquivos_do_projeto::gravarBytes(c.zona, para, bytes, projeto, true);
        co_await c.guardarDepois(para, bytes);
        co_return Acao{.nome = nome,
                       .ok = true,
                       .rotulo = idioma::t(u"Copiou "_s) + ferramentas::_base(origem),
                       .saida =
                           u"Copiado: "_s + para + u" ("_s + QString::number(bytes.size()) + u" bytes)"_s,
                       .detalhe = de + u" → "_s + para};
    }

    bool ehPasta = false;
    try {
        // Telling a folder from a file reads nothing the model sees: no question.
        co_await arquivos_do_projeto::listar(c.zona, de, projeto, false);
        ehPasta = true;
    } catch (...) {
    }
    // Both paths of every file moved go into the turn checkpoint, so undo puts them back.
    const bool local = !projeto->remoto() && !projeto->naRede();
    const QList<MovimentoDeArquivo> movidos =
        local ? co_await arquivosMovidos(projeto->caminho, de, para, ehPasta) : QList<MovimentoDeArquivo>{};
    for (const MovimentoDeArquivo& m : movidos) {
        co_await c.guardarAntes(m.de, true, m.bytes);
        co_await c.guardarAntes(m.para, false, QByteArray());
    }
    const QString novo = co_await arquivos_do_projeto::mover(c.zona, de, ehPasta, para, projeto);
    for (const MovimentoDeArquivo& m : movidos) {
        co_await c.guardarAusenciaDepois(m.de);
        co_await c.guardarDepois(m.para, m.bytes);
    }
    co_return Acao{.nome = nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Moveu "_s) + ferramentas::_base(origem),
                   .saida = u"Movido: "_s + de + u" → "_s + novo,
                   .detalhe = de + u" → "_s + novo};
}

// A model-chosen address is fetched under the page fence: public sites only, to the
// checked address, one checked redirect at most.
QCoro::Task<Acao> baixarArquivo(ChamadaDeFerramenta c) {
    const Json* u = json::campo(c.argumentos, "url");
    const QString endereco = u ? json::formaDeTexto(*u).trimmed() : QString();
    const Json* cam = json::campo(c.argumentos, "caminho");
    const QString caminho = cam ? json::formaDeTexto(*cam).trimmed() : QString();
    QUrl url(endereco, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != u"http"_s && esquema != u"https"_s))
        co_return falhou(c, idioma::t(u"Endereço inválido"_s), u"ERRO: só baixo de http:// ou https://."_s,
                         endereco);
    if (caminho.isEmpty())
        co_return falhou(c, idioma::t(u"Sem destino"_s), u"ERRO: diga onde gravar (caminho no projeto)."_s,
                         endereco);
    if (const auto recusa = CercaDePagina::recusa(endereco))
        co_return falhou(c, idioma::t(u"Endereço recusado"_s), *recusa, endereco);
    // Where it goes is checked before anything is fetched or kept.
    const std::optional<Projeto> projeto = projetoDaChamada(c);
    const QString resolvido = arquivos_do_projeto::confinar(c.zona, caminho, projeto);

    QByteArray bytes;
    QString mime;
    std::optional<Acao> falha;
    const LeitorDePagina leitor(LeitorDePagina::userAgentPadrao());
    try {
        for (int salto = 0;; ++salto) {
            LeitorDePagina::Conexao conexao = co_await leitor.enviar(url, kEsperaDoCabecalhoMs);
            const int status = conexao.resposta->status();
            if (status >= 300 && status <= 399 && salto == 0) {
                const QUrl seguinte =
                    url.resolved(QUrl(QString::fromUtf8(conexao.resposta->cabecalho("Location")).trimmed()));
                const auto recusa = CercaDePagina::recusa(seguinte.toString());
                if (!seguinte.isValid() || recusa || !seguinte.userInfo().isEmpty()) {
                    falha = falhou(
                        c, idioma::t(u"Endereço recusado"_s),
                        recusa.value_or(u"Essa página redireciona para um endereço que eu não abro."_s),
                        endereco);
                    break;
                }
                url = seguinte;
                continue;
            }
            if (status >= 300) {
                falha = falhou(c, idioma::t(u"Não baixou"_s),
                               u"ERRO: o servidor respondeu "_s + QString::number(status) + u"."_s, endereco);
                break;
            }
            mime =
                QString::fromLatin1(conexao.resposta->cabecalho("Content-Type").split(';').first()).trimmed();
            bool grandeDemais = false;
            QCORO_FOREACH(const QByteArray& pedaco, conexao.resposta->pedacos()) {
                bytes += pedaco;
                if (bytes.size() > kMaiorDownload) {
                    grandeDemais = true;
                    break;
                }
            }
            if (grandeDemais) {
                conexao.resposta->abortar();
                falha = falhou(c, idioma::t(u"Arquivo grande demais"_s),
                               u"ERRO: passou de 25 MB. Baixe à mão se for mesmo isso."_s, endereco);
            }
            break;
        }
    } catch (const json::ErroDeFormato&) {
        falha = falhou(c, idioma::t(u"Não baixou"_s),
                       u"ERRO: o endereço não leva a um site público, e eu só baixo de sites públicos."_s,
                       endereco);
    } catch (...) {
        falha = falhou(c, idioma::t(u"Não baixou"_s),
                       u"ERRO: "_s + depuracao::textoDoErro(std::current_exception()), endereco);
    }
    if (falha) co_return *falha;

    // A download may replace a file: its old bytes go to the turn checkpoint first.
    bool existia = false;
    QByteArray antes;
    try {
        // Only for the checkpoint: the write below asks the files door.
        existia = co_await arquivos_do_projeto::existe(c.zona, resolvido, projeto, false);
        if (existia) antes = co_await arquivos_do_projeto::lerBytes(c.zona, resolvido, projeto, false);
    } catch (...) {
    }
    co_await c.guardarAntes(resolvido, existia, antes);
    co_await arquivos_do_projeto::gravarBytes(c.zona, caminho, bytes, projeto, true);
    co_await c.guardarDepois(resolvido, bytes);
    const QString tamanho = QString::number(double(bytes.size()) / 1024.0, 'f', 1) + u" KB"_s;
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Baixado "_s) + ferramentas::_base(caminho),
                   .saida = u"Baixado de "_s + endereco + u" para "_s + resolvido + u" ("_s + tamanho +
                            (mime.isEmpty() ? QString() : u", "_s + mime) + u")"_s,
                   .detalhe = resolvido};
}

} // namespace

namespace corpos_estrutura {

void registrar(Ferramentas& executor) {
    executor.registrar(u"criar_pasta"_s, &arquivoEstrutura);
    executor.registrar(u"copiar_arquivo"_s, &arquivoEstrutura);
    executor.registrar(u"mover_arquivo"_s, &arquivoEstrutura);
    executor.registrar(u"baixar_arquivo"_s, &baixarArquivo);
}

} // namespace corpos_estrutura
