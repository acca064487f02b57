// korvani-gateway: serves the Supabase protocols over the local database.
#include "gateway/gateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

// Returns 2 for a JWT secret that is too short, 3 when the address cannot be bound, and otherwise
// the event loop's exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvani-gateway"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local gateway speaking the Supabase protocols"));
    cli.addHelpOption();
    QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("Settings file."),
                                 QStringLiteral("file"));
    QCommandLineOption baseOpt(QStringLiteral("base"), QStringLiteral("Folder relative paths start from."),
                               QStringLiteral("dir"), QDir::currentPath());
    cli.addOption(configOpt);
    cli.addOption(baseOpt);
    // Ends the process itself for --help and for unknown options, so the code below sees only a
    // command line that parsed.
    cli.process(app);
    const QString base = cli.value(baseOpt);
    // An explicit --config is passed on as given; only the default path is built from the base
    // folder.
    const QString ini = cli.isSet(configOpt)
                            ? cli.value(configOpt)
                            : QDir(base).filePath(QStringLiteral("backend/config/gateway.ini"));
    backend::GatewayConfig config = backend::GatewayConfig::load(ini, base);
    // Checked before the gateway exists, so no port is opened with a short secret: length 31 stops
    // here, 32 goes on.
    if (config.jwtSecret.size() < 32) {
        std::fprintf(stderr, "korvani-gateway: the JWT secret must be at least 32 characters\n");
        return 2;
    }
    backend::Gateway gateway(config);
    if (!gateway.listen()) {
        std::fprintf(stderr, "korvani-gateway: cannot listen on %s:%u (port taken?)\n",
                     qPrintable(config.host.toString()), unsigned(config.port));
        return 3;
    }
    std::printf("korvani-gateway listening on http://%s:%u\n", qPrintable(config.host.toString()),
                unsigned(gateway.port()));
    // Output to a pipe or file is buffered in blocks, and exec() does not return while serving, so
    // without the flush a waiting parent process might not see this line.
    std::fflush(stdout);
    return app.exec();
}
