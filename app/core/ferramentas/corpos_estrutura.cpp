#include "core/ferramentas/corpos_estrutura.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"

#include <QCoro/QCoroAsyncGenerator>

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
    return Projetos::instance().atual();
}

Acao falhou(const ChamadaDeFerramenta& c, const QString& rotulo, const QString& saida,
            const QString& detalhe) {
    return Acao{
        .nome = c.ferramenta->nome, .ok = false, .rotulo = rotulo, .saida = saida, .detalhe = detalhe};
}

QCoro::Task<Acao> arquivoEstrutura(ChamadaDeFerramenta c) {
    const auto projeto = projetoDaChamada(c);
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes."_s);
    const QString nome = c.ferramenta->nome;
    Projetos& registro = Projetos::instance();

    if (nome == u"criar_pasta") {
        const QString caminho = caminhoObrigatorio(c, "caminho");
        const QString resolvido = registro.resolver(c.zona, caminho, projeto, true);
        const QString criada = co_await arquivos_do_projeto::criarPasta(
            c.zona, ferramentas::_pai(resolvido), ferramentas::_base(resolvido), projeto);
        co_return Acao{.nome = nome,
                       .ok = true,
                       .rotulo = idioma::t(u"Criou pasta "_s) + ferramentas::_base(caminho),
                       .saida = u"Pasta criada: "_s + criada,
                       .detalhe = criada};
    }

    const QString origem = caminhoObrigatorio(c, "origem");
    const QString destino = caminhoObrigatorio(c, "destino");
    const QString de = registro.resolver(c.zona, origem, projeto, true);
    const QString para = registro.resolver(c.zona, destino, projeto, true);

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
    const QString novo = co_await arquivos_do_projeto::mover(c.zona, de, ehPasta, para, projeto);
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

    const std::optional<Projeto> projeto = projetoDaChamada(c);
    const QString resolvido = Projetos::instance().resolver(c.zona, caminho, projeto, true);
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
