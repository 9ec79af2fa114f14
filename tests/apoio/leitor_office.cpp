#include "apoio/leitor_office.h"

#include "core/nucleo/execucao_bloqueante.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace apoio {

namespace {

const QString kNsOffice = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0"_s;
const QString kNsTexto = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0"_s;
const QString kNsTabela = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0"_s;
const QString kNsDesenho = u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"_s;
const QString kNsApresentacao = u"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"_s;

// Repeats of one row or cell taken as they come, up to a sheet's own size.
constexpr qint64 kMaisColunas = 16'384;
constexpr qint64 kMaisLinhas = 1'048'576;
constexpr qint64 kMaiorConvertido = 256LL * 1024 * 1024;

bool eh(const QXmlStreamReader& x, const QString& ns, QStringView nome) {
    return x.namespaceUri() == ns && x.name() == nome;
}

qint64 repeticoes(const QXmlStreamReader& x, QStringView atributo) {
    bool ok = false;
    const qint64 n = x.attributes().value(kNsTabela, atributo.toString()).toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of the paragraph or heading the reader stands on, to its end: spans and links as
// text, <text:s> as its spaces, tabs and line breaks as characters; notes left out.
QString lerParagrafo(QXmlStreamReader& x) {
    QString texto;
    int profundidade = 1;
    while (profundidade > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isCharacters()) {
            texto += x.text();
        } else if (x.isStartElement()) {
            if (eh(x, kNsTexto, u"s")) {
                bool ok = false;
                const int c = x.attributes().value(kNsTexto, u"c"_s).toInt(&ok);
                texto += QString(ok && c > 0 ? c : 1, u' ');
            } else if (eh(x, kNsTexto, u"tab")) {
                texto += u'\t';
            } else if (eh(x, kNsTexto, u"line-break")) {
                texto += u'\n';
            } else if (eh(x, kNsTexto, u"note")) {
                x.skipCurrentElement();
                continue;
            }
            ++profundidade;
        } else if (x.isEndElement()) {
            --profundidade;
        }
    }
    return texto;
}

void lerTexto(QXmlStreamReader& x, LidoNoOffice& lido) {
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && eh(x, kNsOffice, u"text")) return;
        if (x.isStartElement() && (eh(x, kNsTexto, u"p") || eh(x, kNsTexto, u"h")))
            lido.paragrafos << lerParagrafo(x);
    }
}

void lerTabela(QXmlStreamReader& x, LidoNoOffice::Aba& aba) {
    QStringList linha;
    qint64 linhasVaziasPendentes = 0;
    qint64 repetirLinha = 1;
    qint64 celulasVaziasPendentes = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && eh(x, kNsTabela, u"table")) return;
        if (x.isStartElement() && eh(x, kNsTabela, u"table-row")) {
            linha.clear();
            celulasVaziasPendentes = 0;
            repetirLinha = repeticoes(x, u"number-rows-repeated");
        } else if (x.isEndElement() && eh(x, kNsTabela, u"table-row")) {
            if (linha.isEmpty()) {
                linhasVaziasPendentes += repetirLinha;
                continue;
            }
            for (qint64 i = 0; i < linhasVaziasPendentes && aba.linhas.size() < kMaisLinhas; ++i)
                aba.linhas << QStringList();
            linhasVaziasPendentes = 0;
            for (qint64 i = 0; i < repetirLinha && aba.linhas.size() < kMaisLinhas; ++i)
                aba.linhas << linha;
        } else if (x.isStartElement() &&
                   (eh(x, kNsTabela, u"table-cell") || eh(x, kNsTabela, u"covered-table-cell"))) {
            const qint64 n = repeticoes(x, u"number-columns-repeated");
            QStringList textos;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() &&
                    (eh(x, kNsTabela, u"table-cell") || eh(x, kNsTabela, u"covered-table-cell")))
                    break;
                if (x.isStartElement() && eh(x, kNsTexto, u"p")) textos << lerParagrafo(x);
            }
            const QString texto = textos.join(u'\n');
            if (texto.isEmpty()) {
                celulasVaziasPendentes += n;
                continue;
            }
            for (qint64 i = 0; i < celulasVaziasPendentes && linha.size() < kMaisColunas; ++i)
                linha << QString();
            celulasVaziasPendentes = 0;
            for (qint64 i = 0; i < n && linha.size() < kMaisColunas; ++i)
                linha << texto;
        }
    }
}

void lerPlanilha(QXmlStreamReader& x, LidoNoOffice& lido) {
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && eh(x, kNsOffice, u"spreadsheet")) return;
        if (x.isStartElement() && eh(x, kNsTabela, u"table")) {
            LidoNoOffice::Aba aba;
            aba.nome = x.attributes().value(kNsTabela, u"name"_s).toString();
            lerTabela(x, aba);
            lido.abas << aba;
        }
    }
}

// A text frame or shape of a slide: every paragraph inside it, lists included.
QStringList lerQuadro(QXmlStreamReader& x) {
    QStringList paragrafos;
    int profundidade = 1;
    while (profundidade > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (eh(x, kNsTexto, u"p") || eh(x, kNsTexto, u"h"))
                paragrafos << lerParagrafo(x);
            else
                ++profundidade;
        } else if (x.isEndElement()) {
            --profundidade;
        }
    }
    return paragrafos;
}

void lerApresentacao(QXmlStreamReader& x, LidoNoOffice& lido) {
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && eh(x, kNsOffice, u"presentation")) return;
        if (x.isStartElement() && eh(x, kNsDesenho, u"page")) {
            LidoNoOffice::Slide slide;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && eh(x, kNsDesenho, u"page")) break;
                if (!x.isStartElement()) continue;
                // The speaker's notes are a page of their own inside the slide.
                if (eh(x, kNsApresentacao, u"notes")) {
                    x.skipCurrentElement();
                } else if (eh(x, kNsDesenho, u"frame") || eh(x, kNsDesenho, u"custom-shape")) {
                    const QStringList quadro = lerQuadro(x);
                    if (!quadro.isEmpty()) slide.quadros << quadro;
                }
            }
            lido.slides << slide;
        }
    }
}

} // namespace

QString LidoNoOffice::Aba::celula(int linha, int coluna) const {
    if (linha < 1 || linha > linhas.size()) return {};
    const QStringList& l = linhas[linha - 1];
    return coluna >= 1 && coluna <= l.size() ? l[coluna - 1] : QString();
}

const LidoNoOffice::Aba* LidoNoOffice::aba(const QString& nome) const {
    for (const Aba& a : abas)
        if (a.nome == nome) return &a;
    return nullptr;
}

LidoNoOffice _lerOdfPlano(const QByteArray& xml) {
    LidoNoOffice lido;
    QXmlStreamReader x(xml);
    bool corpo = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (eh(x, kNsOffice, u"body")) corpo = true;
        if (!corpo) continue;
        if (eh(x, kNsOffice, u"text"))
            lerTexto(x, lido);
        else if (eh(x, kNsOffice, u"spreadsheet"))
            lerPlanilha(x, lido);
        else if (eh(x, kNsOffice, u"presentation"))
            lerApresentacao(x, lido);
    }
    if (x.hasError()) lido.falha = u"o XML convertido não se lê: "_s + x.errorString();
    if (!corpo && lido.falha.isEmpty()) lido.falha = u"o arquivo convertido não tem corpo"_s;
    return lido;
}

std::optional<LidoNoOffice> lerNoOffice(const QByteArray& pacote, const QString& extensao) {
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_LIBREOFFICE")) {
            ADD_FAILURE() << "LibreOffice (soffice) is not installed: scripts/deps installs it";
            return std::nullopt;
        }
        static bool avisado = false;
        if (!avisado) std::fprintf(stderr, "LibreOffice is not installed: its checks are left out\n");
        avisado = true;
        return std::nullopt;
    }
    // Each type through its own import filter: without one, bytes that are no package at all
    // open as plain text.
    const QString formato = extensao == u"docx" ? u"fodt"_s : extensao == u"xlsx" ? u"fods"_s : u"fodp"_s;
    const QString filtro = extensao == u"docx"   ? u"MS Word 2007 XML"_s
                           : extensao == u"xlsx" ? u"Calc MS Excel 2007 XML"_s
                                                 : u"Impress MS PowerPoint 2007 XML"_s;
    LidoNoOffice lido;
    // A profile per run: a run stopped at its limit leaves its lock behind, never in the way
    // of the next one.
    QTemporaryDir pasta;
    const QString entrada = pasta.filePath(u"arquivo."_s + extensao);
    const QString saida = pasta.filePath(u"saida"_s);
    QFile f(entrada);
    if (!f.open(QIODevice::WriteOnly) || f.write(pacote) != pacote.size()) {
        lido.falha = u"não gravei "_s + entrada;
        return lido;
    }
    f.close();
    nucleo::Pedido pedido;
    pedido.programa = soffice;
    pedido.argumentos = {u"-env:UserInstallation="_s +
                             QUrl::fromLocalFile(pasta.filePath(u"perfil"_s)).toString(),
                         u"--headless"_s,
                         u"--norestore"_s,
                         u"--nolockcheck"_s,
                         u"--infilter="_s + filtro,
                         u"--convert-to"_s,
                         formato,
                         u"--outdir"_s,
                         saida,
                         entrada};
    pedido.pasta = pasta.path();
    const nucleo::Resultado r = nucleo::executarBloqueando(pedido, nucleo::Limites{1 << 20, 120'000});
    const QString relato =
        u" (código "_s + QString::number(r.codigo) + u"): "_s + QString::fromUtf8(r.saida + r.erro).trimmed();
    if (!r.completo() || r.codigo != 0) {
        lido.falha =
            (r.prazoEsgotado ? u"o LibreOffice passou de 120 s"_s : u"o LibreOffice falhou"_s) + relato;
        return lido;
    }
    QFile convertido(QDir(saida).filePath(u"arquivo."_s + formato));
    if (!convertido.open(QIODevice::ReadOnly)) {
        lido.falha = u"o LibreOffice não abriu o arquivo"_s + relato;
        return lido;
    }
    // A flat file of what the tests write is a few megabytes at most.
    const QByteArray xml = convertido.read(kMaiorConvertido + 1);
    if (xml.size() > kMaiorConvertido) {
        lido.falha = u"o arquivo convertido passa de 256 MiB"_s;
        return lido;
    }
    return _lerOdfPlano(xml);
}

} // namespace apoio
